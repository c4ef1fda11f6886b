// The wizard on the Qt backend: the page chain with the focus it returns,
// and the first page's about entry, whose context menu stands for the system
// menu.

#include "platform/ui/MainWindow.h"
#include "platform/ui/qt/CQtUiBackend.h"
#include "resources/wizard/WizardResources.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/ui/QtAppForTests.h"
#include "wizard/CConnectionPage.h"
#include "wizard/CTarnwelDlg.h"
#include "wizard/CWizardApp.h"
#include "wizard/CWizardSystemMenu.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace tarnwel::test {
namespace {

TEST(WizardSystemMenu, TheFirstPagesContextMenuOpensTheAboutBox)
{
    TestApplication();
    CQtUiBackend backend(&WizardResources());
    CScopedUiBackend scope(backend);
    CWizardApp app(WizardResources());
    std::array<std::string, 3> texts;
    CWizardContext context{app.Settings(), texts, WizardResources()};
    CTarnwelDlg page(context, false);
    CScopedMainWindow mainWindow(page);

    QString offered;
    CWizardSystemMenu systemMenu;
    systemMenu.SetMenuRunner([&offered](const QString& text, const QPoint&) {
        offered = text;
        return true;
    });
    qApp->installEventFilter(&systemMenu);

    QStringList seen;
    bool asked = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        if (!asked && modal->windowTitle() == "DRAV Konfiguration") {
            asked = true;
            QApplication::postEvent(modal, new QContextMenuEvent(QContextMenuEvent::Keyboard, QPoint(5, 5), modal->mapToGlobal(QPoint(5, 5))));
            return;
        }
        if (asked) {
            seen << modal->windowTitle();
            static_cast<QDialog*>(modal)->reject();
        }
    });
    user.start(20);
    EXPECT_EQ(page.DoModal(), kIdCancel);
    qApp->removeEventFilter(&systemMenu);
    EXPECT_EQ(offered, QString::fromUtf8("&Über DRAVClient..."));
    EXPECT_EQ(seen, (QStringList{QString::fromUtf8("Über DRAV"), "DRAV Konfiguration"}));
}

// Shift+F10 is the keyboard's other way to a window's context menu, but on
// X11 Qt turns only the menu key into a context-menu event: the page takes
// Shift+F10 as a key, wherever the focus sits on it; F10 alone opens nothing.
// The page opened from an installer's connection page has the menu too.
TEST(WizardSystemMenu, ShiftF10AndTheContextMenuOpenTheAboutBoxOnAnyControlOfTheFirstPage)
{
    TestApplication();
    CQtUiBackend backend(&WizardResources());
    CScopedUiBackend scope(backend);
    CWizardApp app(WizardResources());
    std::array<std::string, 3> texts;
    CWizardContext context{app.Settings(), texts, WizardResources()};

    enum class Ask { shiftF10, f10, contextMenu };
    struct Case {
        const char* focus;  // the text of the control with the focus
        Ask ask;
        bool nested;  // opened from the connection page, the main window
        bool opens;
    };
    const char* const radio = "Automatisch, nur die Adressen werden manuell zugeordnet";
    const Case cases[] = {{radio, Ask::shiftF10, false, true},
                          {"Weiter", Ask::shiftF10, false, true},
                          {"Weiter", Ask::f10, false, false},
                          {radio, Ask::shiftF10, true, true},
                          {"Weiter", Ask::contextMenu, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.focus) + " " + std::to_string(static_cast<int>(c.ask)) +
                     (c.nested ? " nested" : ""));
        CConnectionPage connection(context);
        CTarnwelDlg page(context, c.nested);
        CScopedMainWindow mainWindow(c.nested ? static_cast<CDialog&>(connection) : page);
        int offered = 0;
        CWizardSystemMenu systemMenu;
        systemMenu.SetMenuRunner([&offered](const QString&, const QPoint&) {
            ++offered;
            return true;
        });
        qApp->installEventFilter(&systemMenu);

        QStringList seen;
        bool asked = false, focused = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr)
                return;
            if (!asked && modal->windowTitle() == "DRAV Konfiguration") {
                asked = true;
                QWidget* target = nullptr;
                for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
                    if (button->text().simplified() == QString::fromUtf8(c.focus))
                        target = button;
                if (target == nullptr)
                    return;
                modal->activateWindow();
                target->setFocus(Qt::OtherFocusReason);
                focused = QTest::qWaitForWindowActive(modal) && QApplication::focusWidget() == target;
                // Posted: the box it opens runs a loop of its own, in which
                // this timer has to tick again.
                if (c.ask == Ask::contextMenu) {
                    const QPoint at = target->rect().center();
                    QApplication::postEvent(
                        target, new QContextMenuEvent(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at)));
                } else {
                    const Qt::KeyboardModifiers modifiers = c.ask == Ask::shiftF10 ? Qt::ShiftModifier : Qt::NoModifier;
                    QApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_F10, modifiers));
                    QApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F10, modifiers));
                }
                // The page ends after the box, or after a while without one.
                QTimer::singleShot(c.opens ? 2000 : 100, modal, [modal] { static_cast<QDialog*>(modal)->reject(); });
                return;
            }
            if (asked && modal->windowTitle() != "DRAV Konfiguration") {
                seen << modal->windowTitle();
                static_cast<QDialog*>(modal)->reject();
            } else if (asked && !seen.isEmpty()) {
                static_cast<QDialog*>(modal)->reject();
            }
        });
        user.start(20);
        EXPECT_EQ(page.DoModal(), kIdCancel);
        qApp->removeEventFilter(&systemMenu);
        EXPECT_TRUE(focused);
        EXPECT_EQ(offered, c.opens ? 1 : 0);
        EXPECT_EQ(seen, c.opens ? QStringList{QString::fromUtf8("\u00dcber DRAV")} : QStringList{});
    }
}

// The whole chain on the Qt backend: the pages open inside each other and
// "Fertigstellen" closes every one of them.
TEST(WizardQtChain, FertigstellenClosesEveryPageAndSaves)
{
    TestApplication();
    CTemporaryDirectory dir;
    CQtUiBackend backend(&WizardResources());
    CScopedUiBackend scope(backend);
    CWizardApp app(WizardResources());

    const std::map<QString, QString> buttons = {{"Installationsoptionen", "Weiter"},
                                                {"DRAV Konfiguration", "Weiter"},
                                                {"Optionen", "Weiter"},
                                                {"Zusammenfassung", "Fertigstellen"}};
    QStringList seen;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || (!seen.isEmpty() && seen.back() == modal->windowTitle() + QString::number(quintptr(modal))))
            return;
        const auto button = buttons.find(modal->windowTitle());
        if (button == buttons.end())
            return;
        seen << modal->windowTitle() + QString::number(quintptr(modal));
        for (QPushButton* push : modal->findChildren<QPushButton*>()) {
            if (push->text() == button->second) {
                // Clicked from the event loop: the page it opens runs a loop of its own.
                QTimer::singleShot(0, push, &QPushButton::click);
                break;
            }
        }
        // The user is done: while the chain closes, each page under the
        // summary is the active one again for a moment, and a click there
        // would be a second, unasked "Weiter".
        if (button->second == "Fertigstellen")
            user.stop();
    });
    user.start(20);
    EXPECT_EQ(app.InitInstance({dir.Path().string()}), 0);
    EXPECT_EQ(seen.size(), 5);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    CReplicationSettings saved;
    std::ifstream in(dir.Path("TarnwelClient.ini"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    saved.ReadFileText(text.str());
    EXPECT_EQ(saved.contactRules.newAction, 2);
    EXPECT_EQ(saved.taskRules.ovrAction, 2);
    EXPECT_EQ(saved.appointmentRules.olDeletedAction, 1);
}

// "Zurück" on a nested page: the page under it is the active window again,
// with the focus on the button that opened the nested page.
TEST(WizardQtChain, ThePageANestedPageReturnsToHasItsFocusBack)
{
    TestApplication();
    CQtUiBackend backend(&WizardResources());
    CScopedUiBackend scope(backend);
    CWizardApp app(WizardResources());
    std::array<std::string, 3> texts;
    CWizardContext context{app.Settings(), texts, WizardResources()};
    CTarnwelDlg page(context, false);
    CScopedMainWindow mainWindow(page);

    const auto button = [](QWidget* window, const QString& text) -> QPushButton* {
        for (QPushButton* push : window->findChildren<QPushButton*>())
            if (push->text() == text)
                return push;
        return nullptr;
    };
    QWidget* first = nullptr;
    QPushButton* weiter = nullptr;
    bool nestedSeen = false, back = false, active = false, focused = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        if (first == nullptr && modal->windowTitle() == "DRAV Konfiguration") {
            first = modal;
            weiter = button(modal, "Weiter");
            ASSERT_NE(weiter, nullptr);
            modal->activateWindow();
            weiter->setFocus();
            QTimer::singleShot(0, weiter, &QPushButton::click);
        } else if (first != nullptr && modal != first && !nestedSeen) {
            nestedSeen = true;
            QPushButton* zurueck = button(modal, QString::fromUtf8("Zurück"));
            ASSERT_NE(zurueck, nullptr);
            QTimer::singleShot(0, zurueck, &QPushButton::click);
        } else if (nestedSeen && modal == first && !back) {
            back = true;
            active = QTest::qWaitForWindowActive(first);
            focused = weiter->hasFocus();
            static_cast<QDialog*>(first)->reject();
        }
    });
    user.start(20);
    EXPECT_EQ(page.DoModal(), kIdCancel);
    EXPECT_TRUE(nestedSeen);
    EXPECT_TRUE(back);
    EXPECT_TRUE(active);
    EXPECT_TRUE(focused);
}

} // namespace
} // namespace tarnwel::test
