#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// A small finite-state machine of named states.
//
// - States are registered with an enter action, an optional exit action and the names
//   of the states they may be entered from ("*" admits any state).
// - A change to an unregistered name is ignored: nothing runs, nothing is announced.
// - A change to the current state, or from a state the target does not admit, is
//   refused and announced by transitionDenied(from, to).
// - A permitted change runs the current state's exit action, makes the target current,
//   runs its enter action and then announces transitionComplete(from, to).
// - The very first change (no current state) runs no action at all; it only makes the
//   target current and announces completion.
// - setInitialState makes a state current, runs its enter action and announces
//   completion.
class StateMachine : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit StateMachine(QObject *parent = nullptr);

    void addState(const QString &name, Action enter, const QStringList &from = {"*"},
                  Action exit = {});
    bool hasState(const QString &name) const { return _states.contains(name); }

    void changeState(const QString &name);
    void setInitialState(const QString &name);

    QString state() const { return _current; }

signals:
    void transitionDenied(const QString &from, const QString &to);
    void transitionComplete(const QString &from, const QString &to);

private:
    struct State
    {
        Action enter;
        Action exit;
        QStringList from;
    };
    QHash<QString, State> _states;
    QString _current;
};
