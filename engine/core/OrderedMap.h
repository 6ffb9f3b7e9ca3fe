/*
 * Entries sit in a vector of optional slots, with a hash index from key to slot number: lookups go
 * through the index, while iteration walks the vector and skips empty slots. Removal empties a
 * slot and stacks its number on a free list, which the next insertion pops before the vector may
 * grow. The three containers must change together, so that each indexed slot is filled and each
 * free one is empty.
 */
#pragma once

// A map that iterates in insertion order, except that a key inserted after removals takes the
// most recently freed slot. Stored files and the thumbnail pool write and walk their maps in
// exactly this order, so it must not be replaced by another container.

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Engine {

template <class K, class V, class Hash = std::hash<K>>
class OrderedMap {
    using Slot = std::optional<std::pair<const K, V>>;

public:
    using value_type = std::pair<const K, V>;

    template <bool Const>
    class Iter {
        using SlotVec = std::conditional_t<Const, const std::vector<Slot>, std::vector<Slot>>;

    public:
        using reference = std::conditional_t<Const, const value_type&, value_type&>;
        // Skipping here puts begin() on the first filled slot, or level with end() when there is
        // none.
        Iter(SlotVec* s, size_t i) : slots(s), index(i) { Skip(); }
        reference operator*() const { return *(*slots)[index]; }
        auto* operator->() const { return &*(*slots)[index]; }
        Iter& operator++() {
            ++index;
            Skip();
            return *this;
        }
        bool operator==(const Iter& o) const { return index == o.index; }

    private:
        void Skip() {
            while (index < slots->size() && !(*slots)[index])
                ++index;
        }
        SlotVec* slots;
        size_t index;
    };
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    iterator begin() { return {&slots, 0}; }
    iterator end() { return {&slots, slots.size()}; }
    const_iterator begin() const { return {&slots, 0}; }
    const_iterator end() const { return {&slots, slots.size()}; }

    // Counted from the index, because slots also holds the emptied ones.
    size_t size() const { return index.size(); }
    bool empty() const { return index.empty(); }
    bool Contains(const K& key) const { return index.contains(key); }

    // The pointer holds until the key is removed, the map is cleared or an insertion makes the
    // vector reallocate.
    V* Find(const K& key) {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &slots[it->second]->second;
    }
    const V* Find(const K& key) const {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &slots[it->second]->second;
    }

    // Replaces the value in place when the key exists, otherwise inserts.
    V& Set(const K& key, V value) {
        if (V* existing = Find(key)) {
            *existing = std::move(value);
            return *existing;
        }
        return Insert(key, std::move(value));
    }
    // Inserts only when the key is new; returns false otherwise.
    bool Add(const K& key, V value) {
        if (Contains(key))
            return false;
        Insert(key, std::move(value));
        return true;
    }
    // Looking up a missing key inserts a default value, so even a read can take a slot.
    V& operator[](const K& key) {
        if (V* existing = Find(key))
            return *existing;
        return Insert(key, V{});
    }

    bool Remove(const K& key) {
        auto it = index.find(key);
        if (it == index.end())
            return false;
        size_t slot = it->second;
        index.erase(it);
        slots[slot].reset();
        // With a, b, c in slots 0, 1, 2, removing a and then b stacks 0, 1; adding d and e fills
        // slot 1, then 0, and iteration gives e, d, c.
        freeSlots.push_back(slot);
        return true;
    }

    void Clear() {
        slots.clear();
        freeSlots.clear();
        index.clear();
    }

    std::vector<K> Keys() const {
        std::vector<K> keys;
        keys.reserve(size());
        for (const auto& [k, v] : *this)
            keys.push_back(k);
        return keys;
    }

private:
    // The key must be new, which callers check first: emplace on the index would keep the old slot
    // number and leave this entry unreachable by key.
    V& Insert(const K& key, V value) {
        size_t slot;
        if (!freeSlots.empty()) {
            slot = freeSlots.back();
            freeSlots.pop_back();
            slots[slot].emplace(key, std::move(value));
        } else {
            slot = slots.size();
            slots.emplace_back(std::in_place, key, std::move(value));
        }
        index.emplace(key, slot);
        return slots[slot]->second;
    }

    std::vector<Slot> slots;
    std::vector<size_t> freeSlots;
    std::unordered_map<K, size_t, Hash> index;
};

} // namespace Engine
