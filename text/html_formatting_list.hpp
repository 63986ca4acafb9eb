#pragma once
// HTML's list of active formatting elements (B, FONT, A ...), with its markers (at cells, captions,
// MARQUEE ...), as a linked list whose every step is constant time: an element is found by name,
// and its alike ones (same name, same attributes) by key, without walking the list.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bidloom::text {

class formatting_list {
  public:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    // The entries, from the last one back; an entry holds an element or a marker.
    std::size_t last() const { return last_; }
    std::size_t previous(std::size_t entry) const { return entries_[entry].previous; }
    std::size_t next(std::size_t entry) const { return entries_[entry].next; }
    bool is_marker(std::size_t entry) const { return entries_[entry].element == none; }
    std::size_t element(std::size_t entry) const { return entries_[entry].element; }
    bool empty() const { return last_ == none; }

    bool listed(std::size_t element) const { return entry_of(element) != none; }
    std::size_t entry_of(std::size_t element) const {
        return element < elements_.size() ? elements_[element].entry : none;
    }

    // Appends an element after applying Noah's ark: of four alike after the last marker, the
    // earliest leaves the list; that one is returned (none where none left).
    std::size_t push(std::size_t element, std::string_view name, std::string key);
    void push_marker();

    // Puts `element` after the entry `left` (at the front for none): the adoption agency's
    // bookmark.
    void insert_after(std::size_t left, std::size_t element, std::string_view name,
                      std::string key);

    // The entry of `element` now holds `replacement`, of the same name and key.
    void replace(std::size_t element, std::size_t replacement);

    void remove(std::size_t element);

    // Removes the entries back to the last marker and it; calls `removed` for each element.
    template <class F>
    void clear_to_last_marker(F removed) {
        while (last_ != none) {
            const std::size_t entry = last_;
            const std::size_t element = entries_[entry].element;
            unlink(entry);
            if (element == none) {
                --markers_;
                return;
            }
            elements_[element].entry = none;
            removed(element);
        }
    }

    // The last element of the name after the last marker; none where there is none.
    std::size_t last_named(std::string_view name);

  private:
    struct list_entry {
        std::size_t element;
        std::size_t previous;
        std::size_t next;
    };
    struct listed_element {
        std::size_t entry = none;
        std::size_t markers = 0;  // markers before it
        std::string key;
        std::string name;
        std::size_t name_place = 0;  // in by_name_[name]
    };

    std::size_t new_entry(std::size_t element);
    void link_after(std::size_t left, std::size_t entry);
    void unlink(std::size_t entry);
    listed_element& data(std::size_t element);
    bool valid(std::size_t element) const {
        return entry_of(element) != none && elements_[element].markers == markers_;
    }

    std::vector<list_entry> entries_;
    std::vector<std::size_t> free_;
    std::size_t last_ = none;
    std::size_t first_ = none;
    std::size_t markers_ = 0;
    std::vector<listed_element> elements_;
    std::unordered_map<std::string, std::vector<std::size_t>> by_name_;
    std::unordered_map<std::string, std::vector<std::size_t>> by_key_;
};

}  // namespace bidloom::text
