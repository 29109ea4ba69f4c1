#pragma once
// Minimal observer lists. All calls happen on the UI thread.

#include "engine/notification_codes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Notifier;
class CDocOb;

class Notifiable {
public:
    virtual ~Notifiable() = default;
    virtual void OnNotify(Notifier* sender, int code, intptr_t datum) = 0;
};

class Notifier {
public:
    Notifier() = default;
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;
    virtual ~Notifier();

    void AddListener(Notifiable* l);    // appends; duplicates allowed
    void RemoveListener(Notifiable* l); // removes the first entry holding l
    bool HasListener(Notifiable* l) const;
    int ListenerCount() const { return static_cast<int>(listeners_.size()); }

    // Calls every listener in list order. Listeners may remove themselves or
    // others during the walk; removed ones are not called.
    void Notify(int code, intptr_t datum = 0);
    // Calls a snapshot of the list, skipping listeners that left meanwhile;
    // listeners added during the walk are not called.
    void NotifySafe(int code, intptr_t datum = 0);
    // Calls the first listener until the list is empty. A listener that does
    // not detach when told is removed after its call, so this always ends.
    void NotifyUntilDetached(int code);

private:
    struct walk {
        size_t next;
        walk* outer;
    };
    std::vector<Notifiable*> listeners_;
    walk* walks_ = nullptr; // cursors of walks in progress (nested notifies)
    int count_of(Notifiable* l) const;
};

// A notifier whose destructor tells its listeners (code 8) before it goes.
class Notifier2 : public Notifier {
public:
    ~Notifier2() override;
};

class NodeVisitor {
public:
    virtual ~NodeVisitor() = default;
    virtual void Visit1() {}
    virtual void Visit2() {}
    virtual void VisitDocOb(CDocOb*) {}
};

class Node {
public:
    virtual ~Node() = default;
    virtual void Accept(NodeVisitor& v) = 0;
};
