#pragma once

#include <QObject>
#include <QPointer>

class SideBarNav;

// The system's back key (Android's back button and back gesture) acts as the side
// bar's Back while it offers one. Without a step to go back to the key is left to the
// system, which sends the app to the background as on any Android app's first screen.
class BackKey : public QObject
{
    Q_OBJECT
public:
    explicit BackKey(SideBarNav *nav, QObject *parent = nullptr);

    // Whether the side bar offers a step back now.
    bool canGoBack() const;
    // The back action, as the key runs it; false when there was nothing to go back to.
    bool goBack();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<SideBarNav> _nav;
};
