/*
 * Keeps the states in a table by name and runs their actions as the current name moves from one to
 * another. setInitialState() skips both the check of admitted sources and the old state's exit
 * action.
 */
#include "platform/statemachine.h"

StateMachine::StateMachine(QObject *parent) : QObject(parent)
{}

void StateMachine::addState(const QString &name, Action enter, const QStringList &from, Action exit)
{
    // Registering a name again replaces its earlier entry.
    _states.insert(name, State{std::move(enter), std::move(exit), from});
}

void StateMachine::changeState(const QString &name)
{
    const auto target = _states.constFind(name);
    if (target == _states.cend())
        return;

    const QString from = _current;
    if (from.isEmpty()) {
        _current = name;
        emit transitionComplete(from, name);
        return;
    }
    if (from == name ||
        !(target->from.contains(QStringLiteral("*")) || target->from.contains(from))) {
        emit transitionDenied(from, name);
        return;
    }

    // Copies: an action may register states and invalidate references into the table.
    const Action exit = _states.value(from).exit;
    const Action enter = target->enter;
    if (exit)
        exit();
    // The order shows in state(): the exit action still sees the old name, the enter action
    // already the new one. An enter action that changes state again has that transition announced
    // before this one.
    _current = name;
    if (enter)
        enter();
    emit transitionComplete(from, name);
}

void StateMachine::setInitialState(const QString &name)
{
    const auto target = _states.constFind(name);
    if (target == _states.cend())
        return;
    const QString from = _current;
    const Action enter = target->enter;
    _current = name;
    if (enter)
        enter();
    emit transitionComplete(from, name);
}
