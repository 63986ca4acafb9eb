/*
 * Keeps a doubly linked list in a vector, with indexes in place of pointers, and beside it two
 * maps that lead from a name or a key to element numbers. Unlinking an element leaves its number
 * in both maps; push() and last_named() drop such leftovers when they come across them, so
 * entry_of() decides what is still listed. push() and insert_after() stamp the running marker
 * count on the element, and comparing the two tells whether it stands after the last marker.
 */
#include "text/html_formatting_list.hpp"

#include <algorithm>
#include <utility>

namespace bidloom::text {

formatting_list::listed_element& formatting_list::data(std::size_t element) {
    // New slots start with no entry, so they count as not listed; growing may move the elements
    // and ends earlier references into them.
    if (element >= elements_.size()) elements_.resize(element + 1);
    return elements_[element];
}

std::size_t formatting_list::new_entry(std::size_t element) {
    if (!free_.empty()) {
        const std::size_t entry = free_.back();
        free_.pop_back();
        // The slot's old links are overwritten here, as unlink() leaves them in place.
        entries_[entry] = {element, none, none};
        return entry;
    }
    entries_.push_back({element, none, none});
    return entries_.size() - 1;
}

void formatting_list::link_after(std::size_t left, std::size_t e) {
    // With none the entry goes to the front; in an empty list the right side is none too, so
    // first_ and last_ both become the entry.
    const std::size_t right = left == none ? first_ : entries_[left].next;
    entries_[e].previous = left;
    entries_[e].next = right;
    if (left == none) {
        first_ = e;
    } else {
        entries_[left].next = e;
    }
    if (right == none) {
        last_ = e;
    } else {
        entries_[right].previous = e;
    }
}

void formatting_list::unlink(std::size_t e) {
    const std::size_t left = entries_[e].previous;
    const std::size_t right = entries_[e].next;
    if (left == none) {
        first_ = right;
    } else {
        entries_[left].next = right;
    }
    if (right == none) {
        last_ = left;
    } else {
        entries_[right].previous = left;
    }
    free_.push_back(e);
}

std::size_t formatting_list::push(std::size_t element, std::string_view name, std::string key) {
    // The alike ones after the last marker, from the last back: at most three are listed, and
    // those no longer listed are dropped from the key's list as they are passed.
    std::vector<std::size_t>& alike = by_key_[key];
    // With alike elements 4, 6 and 9 listed, pushing 12 counts 9, 6 and 4, takes 4 off the list
    // and returns it.
    std::size_t kept = 0;
    std::size_t earliest = none;
    std::size_t at = alike.size();
    while (at > 0) {
        const std::size_t other = alike[at - 1];
        if (entry_of(other) == none || elements_[other].key != key) {
            alike.erase(alike.begin() + static_cast<std::ptrdiff_t>(at - 1));
            --at;
            continue;
        }
        if (elements_[other].markers != markers_) break;
        ++kept;
        earliest = other;
        --at;
        if (kept == 3) break;
    }
    std::size_t dropped = none;
    if (kept == 3) {
        dropped = earliest;
        remove(earliest);
    }
    listed_element& d = data(element);
    d.entry = new_entry(element);
    d.markers = markers_;
    d.name = name;
    d.key = std::move(key);
    link_after(last_, d.entry);
    std::vector<std::size_t>& named = by_name_[d.name];
    d.name_place = named.size();
    named.push_back(element);
    alike.push_back(element);
    return dropped;
}

void formatting_list::push_marker() {
    link_after(last_, new_entry(none));
    // Elements listed before keep the lower count, so last_named() no longer finds them until the
    // marker is cleared.
    ++markers_;
}

void formatting_list::insert_after(std::size_t left, std::size_t element, std::string_view name,
                                   std::string key) {
    listed_element& d = data(element);
    d.entry = new_entry(element);
    // The current count fits only a place after the last marker. Unlike push(), this drops nothing
    // alike.
    d.markers = markers_;
    d.name = name;
    d.key = std::move(key);
    link_after(left, d.entry);
    std::vector<std::size_t>& named = by_name_[d.name];
    d.name_place = named.size();
    named.push_back(element);
    by_key_[d.key].push_back(element);
}

void formatting_list::replace(std::size_t element, std::size_t replacement) {
    // `element` must be listed, as its entry is used unchecked.
    const std::size_t e = elements_[element].entry;
    listed_element& d = data(replacement);
    listed_element& from = elements_[element];  // data() may have moved it
    d.entry = e;
    d.markers = from.markers;
    d.name = from.name;
    d.key = from.key;
    d.name_place = from.name_place;
    from.entry = none;
    entries_[e].element = replacement;
    // In its place among those of its name, which are in the order of the list; among those
    // alike, only their number and the earliest count, and the earliest is replaced first.
    std::vector<std::size_t>& named = by_name_[d.name];
    if (d.name_place < named.size() && named[d.name_place] == element) {
        named[d.name_place] = replacement;
    } else {
        d.name_place = named.size();
        named.push_back(replacement);
    }
    by_key_[d.key].push_back(replacement);
}

void formatting_list::remove(std::size_t element) {
    const std::size_t e = entry_of(element);
    if (e == none) return;
    unlink(e);
    elements_[element].entry = none;
}

std::size_t formatting_list::last_named(std::string_view name) {
    const auto found = by_name_.find(std::string(name));
    if (found == by_name_.end()) return none;
    std::vector<std::size_t>& elements = found->second;
    while (!elements.empty() && entry_of(elements.back()) == none) elements.pop_back();
    // A live element from before the last marker stays in the list of its name, as it counts again
    // once that marker is cleared.
    if (elements.empty() || !valid(elements.back())) return none;
    return elements.back();
}

}  // namespace bidloom::text
