#include "target/purge_plan.h"

#include <algorithm>

#include "target/catalog_query.h"

namespace sorvan::target {
namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

PurgePlan PlanPurge(std::span<const std::string_view> tables, const std::vector<KeyAmongReplaced>& keys) {
  PurgePlan plan;
  std::vector<std::string> left(tables.begin(), tables.end());
  // The keys between two different tables still to be emptied, which order
  // the DELETEs.
  std::vector<KeyAmongReplaced> ordering;
  for (const KeyAmongReplaced& key : keys) {
    if (!Contains(left, key.table) || !Contains(left, key.referred)) continue;
    if (key.table != key.referred) {
      ordering.push_back(key);
    } else if (!key.ActsOnDelete()) {
      // A table referring to itself: its DELETE meets the rows in storage
      // order, a referred row before the row referring to it.
      if (key.nullable) plan.cleared_first.push_back(key);
      else plan.blocking.push_back(key);
    }
  }
  auto referred_by_left = [&](const std::string& table) {
    return std::any_of(ordering.begin(), ordering.end(),
                       [&](const KeyAmongReplaced& k) { return k.referred == table && Contains(left, k.table); });
  };
  while (!left.empty()) {
    // The first table, in the wanted order, that no table still to be
    // emptied refers to.
    const auto next =
        std::find_if(left.begin(), left.end(), [&](const std::string& t) { return !referred_by_left(t); });
    if (next != left.end()) {
      plan.order.push_back(*next);
      left.erase(next);
      continue;
    }
    // Every table left is referred to by another one left: a cycle. A key
    // that acts on delete is let go first; then a plain key whose columns
    // can be cleared; otherwise no order works.
    auto among_left = [&](const KeyAmongReplaced& k) { return Contains(left, k.table) && Contains(left, k.referred); };
    auto let_go = std::find_if(ordering.begin(), ordering.end(),
                               [&](const KeyAmongReplaced& k) { return among_left(k) && k.ActsOnDelete(); });
    if (let_go == ordering.end()) {
      let_go = std::find_if(ordering.begin(), ordering.end(),
                            [&](const KeyAmongReplaced& k) { return among_left(k) && k.nullable; });
      if (let_go != ordering.end()) plan.cleared_first.push_back(*let_go);
    }
    if (let_go == ordering.end()) {
      for (const KeyAmongReplaced& k : ordering) {
        if (among_left(k)) plan.blocking.push_back(k);
      }
      // The rest in the wanted order: the plan is refused anyway.
      plan.order.insert(plan.order.end(), left.begin(), left.end());
      break;
    }
    ordering.erase(let_go);
  }
  return plan;
}

std::vector<KeyAmongReplaced> KeysAmong(Connection& connection, std::span<const std::string_view> tables) {
  auto listed = [&](const std::string& t) { return std::find(tables.begin(), tables.end(), t) != tables.end(); };
  std::vector<KeyAmongReplaced> keys;
  for (ForeignKey& key : ForeignKeys(connection)) {
    if (listed(key.table) && listed(key.referred)) keys.push_back(std::move(key));
  }
  return keys;
}

PurgePlan PlanPurge(Connection& connection, std::span<const std::string_view> tables) {
  return PlanPurge(tables, KeysAmong(connection, tables));
}

}  // namespace sorvan::target
