/*
 * Keeps one locked count of claimed bytes: claim() adds to it, and a Claim's release() subtracts
 * through give() just once.
 */
#include "memorybudget.h"

MemoryBudget::Claim &MemoryBudget::Claim::operator=(Claim &&other) noexcept
{
    if (this != &other) {
        release();
        _budget = other._budget;
        _bytes = other._bytes;
        other._budget = nullptr;
    }
    return *this;
}

void MemoryBudget::Claim::release()
{
    if (_budget)
        _budget->give(_bytes);
    _budget = nullptr;
}

MemoryBudget::Claim MemoryBudget::claim(std::size_t bytes)
{
    std::unique_lock lock(_mutex);
    _freed.wait(lock, [&] { return _used == 0 || _used + bytes <= _total; });
    _used += bytes;
    return Claim(this, bytes);
}

void MemoryBudget::give(std::size_t bytes)
{
    {
        std::lock_guard lock(_mutex);
        _used -= bytes;
    }
    // Waiters want different amounts, so all must check again; a single one woken might still not
    // fit.
    _freed.notify_all();
}
