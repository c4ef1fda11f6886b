#include "wizard/CWizardSystemMenu.h"

#include "platform/ui/qt/CQtDialogWindow.h"
#include "wizard/CTarnwelDlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

namespace tarnwel {

namespace {

// Shift+F10 asks for the context menu from the keyboard as the menu key
// does; on X11 only the menu key arrives as a context-menu event, so
// Shift+F10 is taken as a key.
bool IsContextMenuKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_F10 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

} // namespace

CWizardSystemMenu::CWizardSystemMenu(QObject* parent)
    : QObject(parent), m_runMenu([](const QString& text, const QPoint& where) {
          QMenu menu;
          QAction* entry = menu.addAction(text);
          return menu.exec(where) == entry;
      })
{
}

bool CWizardSystemMenu::eventFilter(QObject* watched, QEvent* event)
{
    const bool fromKey = IsContextMenuKey(event);
    if (event->type() != QEvent::ContextMenu && !fromKey)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only on the page's own window, while no window is open above it: the
    // program's main window, or nested in the connection page of an
    // installer's start.
    auto* window = widget != nullptr ? dynamic_cast<CQtDialogWindow*>(widget->window()) : nullptr;
    auto* page = window != nullptr ? dynamic_cast<CTarnwelDlg*>(&window->Dialog()) : nullptr;
    if (page == nullptr || page->HasEnded() || window != QApplication::activeModalWidget())
        return false;
    const std::string text = CTarnwelDlg::AboutMenuText();
    if (text.empty())
        return false;
    // From the keyboard the menu opens at the control with the focus.
    const QPoint where =
        fromKey ? widget->mapToGlobal(widget->rect().center()) : static_cast<QContextMenuEvent*>(event)->globalPos();
    if (m_runMenu(QString::fromStdString(text), where))
        page->OnSystemMenuCommand(CTarnwelDlg::kAboutCommand);
    return true;
}

} // namespace tarnwel
