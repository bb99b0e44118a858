#pragma once

#include <QObject>
#include <QPointer>

class SecureStore;
class SideBarNav;

// Brings back the screen that was on show when the system ended the app in the
// background. When the app leaves the foreground it notes the navigation state and,
// on the case study, the design on show; a normal quit forgets them. At the next start,
// once the explore screen is ready, restore() returns there: a list screen directly, a
// case study through the explore list (paging then follows that list), and nothing
// when the design is no longer in the catalogue.
class SessionRestore : public QObject
{
    Q_OBJECT
public:
    static inline const QString KEY = QStringLiteral("session");

    // nav tells which screen lies under the drawer's pages.
    explicit SessionRestore(SideBarNav *nav, QObject *parent = nullptr);

    // Notes what is on show now (the app goes to the background).
    void save();
    // Forgets it (the app ends normally).
    void forget();
    // Returns to what was noted, once, and forgets it. True when it changed the screen.
    bool restore();

private:
    static SecureStore *store();

    QPointer<SideBarNav> _nav;
};
