#include "wizard/CWizardSystemMenu.h"

#include "wizard/CTarnwelDlg.h"
#include "wizard/CWizardApp.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

namespace tarnwel {

namespace {

// Shift+F10 asks for the context menu from the keyboard as the menu key
// does, but only the menu key reaches a window as a context-menu event on
// every platform (not on X11): the other is taken as a key.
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
    CWizardApp* app = CWizardApp::Current();
    auto* page = app != nullptr ? dynamic_cast<CTarnwelDlg*>(app->MainPage()) : nullptr;
    // Only on the page's own window, while no window is open above it.
    if (widget == nullptr || page == nullptr || page->HasEnded() || QApplication::activeModalWidget() == nullptr ||
        widget->window() != QApplication::activeModalWidget() ||
        widget->window()->windowTitle() != QString::fromStdString(page->Template().caption))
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
