#pragma once

#include "fiscal/components/Component.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

// Creates vendor components by programmatic id ("AddIn.Fptr10",
// "AddIn.FprnM45", "Addin.DrvFR", ...). The program registers its register
// simulators here; a real device backend can take an id's place later.
// Ids are matched without regard to case, as automation ids are.
class ComponentFactory
{
public:
    using Creator = std::function<std::unique_ptr<Component>()>;

    // Registers (or replaces) the creator of an id.
    void registerComponent(const QString &progId, Creator creator);
    bool isRegistered(const QString &progId) const;

    // A new component; null when nothing is registered under the id.
    // Whatever the creator throws passes through.
    std::unique_ptr<Component> create(const QString &progId) const;

    // A new component of the expected interface; null when the id is unknown
    // or its component does not implement T.
    template <class T> std::unique_ptr<T> createAs(const QString &progId) const
    {
        std::unique_ptr<Component> c = create(progId);
        if (auto *typed = dynamic_cast<T *>(c.get())) {
            c.release();
            return std::unique_ptr<T>(typed);
        }
        return nullptr;
    }

private:
    QHash<QString, Creator> m_creators;
};
