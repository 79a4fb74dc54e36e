// Runs of equal keys along the main chain: the one loop shape that the Rmerge passes of the
// statistics and both merge passes share, with the two keys they compare.
#pragma once

#include "list/reflection_list.h"

// Symmetry equivalents of one component: the canonical triple and the component.
inline bool same_canonical_key(const Reflection_list& a, const Reflection_list& b) {
  return a.min_h == b.min_h && a.min_k == b.min_k && a.min_l == b.min_l &&
         a.component == b.component;
}

// Identical reflections of one component: the indices as held and the component.
inline bool same_raw_key(const Reflection_list& a, const Reflection_list& b) {
  return a.h == b.h && a.k == b.k && a.l == b.l && a.component == b.component;
}

// Every main node that has a successor opens a run; the run goes on over the following
// main nodes up to the first whose key differs from the opener's, and that node opens the
// next run. The pass sees open(opener), then examine(opener, node) for each later node of
// the run (a node the pass does not take stays in the run), then close(opener). Only close
// may unlink later nodes of the run: the opener and the node after the run stay in place.
// The main nodes are fed one at a time in chain order, so that several passes can share one
// walk; the last node, which has no successor, opens a run of one that gives nothing.
template <typename Node, typename Pass>
class Equal_key_runs {
 public:
  explicit Equal_key_runs(Pass& pass) : pass_(pass) {}

  void add(Node& node) {
    if (opener_ != nullptr && pass_.same_key(*opener_, node)) {
      pass_.examine(*opener_, node);
      return;
    }
    if (opener_ != nullptr) pass_.close(*opener_);
    opener_ = &node;
    pass_.open(node);
  }
  void finish() {
    if (opener_ != nullptr) pass_.close(*opener_);
    opener_ = nullptr;
  }

 private:
  Pass& pass_;
  Node* opener_ = nullptr;
};
