#include "PrintMenu.h"

#include "printing/FormsFolder.h"
#include "printing/ReportEngine.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>

namespace {

// Template items carry their name; the window's own items carry nothing.
const char *const kTemplateName = "printTemplateName";

} // namespace

PrintMenu::PrintMenu(QMenu *menu, Window window, ReportEngine &engine)
    : QObject(menu), m_menu(menu), m_window(std::move(window)), m_engine(engine)
{
    connect(m_menu, &QMenu::aboutToShow, this, &PrintMenu::fill);
    m_menu->installEventFilter(this);
}

void PrintMenu::fill()
{
    m_menu->clear();
    for (const Item &item : m_window.firstItems)
        connect(m_menu->addAction(item.caption), &QAction::triggered, this, item.action);
    const FormsFolder forms(m_window.folder());
    for (const QString &name : forms.menuNames(m_window.caption, m_window.suffix)) {
        QAction *action = m_menu->addAction(name);
        action->setProperty(kTemplateName, name);
        connect(action, &QAction::triggered, this, [this, name] { preview(name); });
    }
    m_menu->addSeparator();
    connect(m_menu->addAction(designItemCaption()), &QAction::triggered, this,
            [this] { design(QString()); });
}

QString PrintMenu::templateFile(const QAction *action) const
{
    const QString name = action ? action->property(kTemplateName).toString() : QString();
    if (name.isEmpty())
        return {};
    return FormsFolder(m_window.folder()).resolve(m_window.caption, m_window.suffix, name);
}

bool PrintMenu::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched != m_menu ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease))
        return QObject::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::RightButton || !(mouse->modifiers() & Qt::ControlModifier))
        return QObject::eventFilter(watched, event);
    QAction *action = m_menu->actionAt(mouse->position().toPoint());
    if (!action || action->property(kTemplateName).toString().isEmpty())
        return QObject::eventFilter(watched, event);
    // The press is swallowed too: the menu would take the release as a choice.
    if (type == QEvent::MouseButtonRelease) {
        const QString file = templateFile(action);
        m_menu->close();
        if (!file.isEmpty())
            design(file);
    }
    return true;
}

void PrintMenu::preview(const QString &name)
{
    const QString file =
        FormsFolder(m_window.folder()).resolve(m_window.caption, m_window.suffix, name);
    // A template removed since the menu was built prints nothing.
    if (file.isEmpty())
        return;
    m_engine.preview(dialogParent(), file, m_window.source());
}

void PrintMenu::design(const QString &file)
{
    // "Сохранить как..." of a new template starts in the forms folder.
    m_engine.setFormsFolder(m_window.folder());
    m_engine.design(dialogParent(), file, m_window.source(), QString());
}

QWidget *PrintMenu::dialogParent() const
{
    // The menu closes; its owner window is the one the dialogs belong to.
    QWidget *parent = m_menu->parentWidget();
    return parent ? parent->window() : nullptr;
}
