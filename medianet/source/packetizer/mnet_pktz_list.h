#pragma once
// An intrusive circular doubly linked list: a head is empty when both of its
// links point to itself; nodes are embedded in the owner's records and are
// linked at the tail (or, for the keyed hash table, at the head).

#include <cstddef>

struct list_head {
  list_head* next;
  list_head* prev;
};

inline void mnet_list_init(list_head* h) {
  h->next = h;
  h->prev = h;
}
inline bool mnet_list_empty(const list_head* h) { return h->next == h; }
inline void mnet_list_insert(list_head* node, list_head* prev, list_head* next) {
  next->prev = node;
  node->next = next;
  node->prev = prev;
  prev->next = node;
}
inline void mnet_list_add_head(list_head* node, list_head* h) { mnet_list_insert(node, h, h->next); }
inline void mnet_list_add_tail(list_head* node, list_head* h) { mnet_list_insert(node, h->prev, h); }
// Unlinks a node and leaves it linked to itself.
inline void mnet_list_del(list_head* node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
  mnet_list_init(node);
}

// The record that embeds a node.
#define mnet_list_entry(ptr, type, member) \
  reinterpret_cast<type*>(reinterpret_cast<char*>(ptr) - offsetof(type, member))
