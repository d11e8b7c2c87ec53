/*
 * Keeps creators keyed by the lowercased id, so registering, checking and creating ignore letter
 * case; an unknown id or an empty creator yields null.
 */
#include "ComponentFactory.h"

void ComponentFactory::registerComponent(const QString &progId, Creator creator)
{
    m_creators.insert(progId.toLower(), std::move(creator));
}

bool ComponentFactory::isRegistered(const QString &progId) const
{
    return m_creators.contains(progId.toLower());
}

std::unique_ptr<Component> ComponentFactory::create(const QString &progId) const
{
    const auto it = m_creators.constFind(progId.toLower());
    if (it == m_creators.constEnd() || !*it)
        return nullptr;
    return (*it)();
}
