#include "modules/soundfont/soundfont_bank_slot.h"

#include "modules/soundfont/SoundFontBank.h"

#include <thread>

soundfont_bank_slot::~soundfont_bank_slot() {
    set(nullptr);
    collect();
}

void soundfont_bank_slot::set(SoundFontBank* bank) {
    if (bank) bank->AddRef();
    SoundFontBank* old = current_.exchange(bank);
    // A take that read the old pointer raises its count within a few
    // instructions; wait for it so the release below cannot free it first.
    while (takers_.load() != 0) std::this_thread::yield();
    if (old) old->Release();
}

SoundFontBank* soundfont_bank_slot::take() {
    takers_.fetch_add(1);
    SoundFontBank* bank = current_.load();
    if (bank) bank->AddRef();
    takers_.fetch_sub(1);
    return bank;
}

void soundfont_bank_slot::release(SoundFontBank* bank) {
    if (!bank || !bank->DropReference()) return;
    SoundFontBank* head = retired_.load(std::memory_order_relaxed);
    do {
        bank->next_retired = head;
    } while (!retired_.compare_exchange_weak(head, bank, std::memory_order_release, std::memory_order_relaxed));
}

int soundfont_bank_slot::collect() {
    SoundFontBank* bank = retired_.exchange(nullptr, std::memory_order_acquire);
    int freed = 0;
    while (bank) {
        SoundFontBank* next = bank->next_retired;
        delete bank;
        bank = next;
        ++freed;
    }
    return freed;
}
