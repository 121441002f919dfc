#pragma once
// Iteration helpers. A forward list walk reads the length again before every
// step, so items appended by the action are visited too; a reverse walk reads
// it once and goes from the last index to 0. Each action gets a copy of the
// item, so an action that grows the list never holds a dangling reference.
// A missing (empty) action does nothing.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <vector>

class Traversals {
 public:
  // act(item) or act(index, item) for every item.
  template <class List, class Act>
    requires(!requires { typename List::key_type; })
  static void Traversal(List& list, const Act& act, bool reverse = false) {
    if (Missing(act)) return;
    auto call = [&](std::size_t i) {
      auto item = list[i];
      if constexpr (std::is_invocable_v<const Act&, int, decltype(item)&>) act(static_cast<int>(i), item);
      else act(item);
    };
    if (!reverse) {
      for (std::size_t i = 0; i < list.size(); ++i) call(i);
    } else {
      for (std::size_t i = list.size(); i-- > 0;) call(i);
    }
  }

  // act(key, value) for every entry: keys copied in the dictionary's own
  // order, sorted by keyLess when one is given, then walked as a list; each
  // value is read at its turn (an entry erased meanwhile is skipped).
  template <class Dict, class Act>
    requires requires { typename Dict::key_type; }
  static void Traversal(Dict& dict, const Act& act,
                        const std::function<bool(const typename Dict::key_type&, const typename Dict::key_type&)>& keyLess = {},
                        bool reverse = false) {
    if (Missing(act)) return;
    std::vector<typename Dict::key_type> keys;
    keys.reserve(dict.size());
    for (const auto& entry : dict) keys.push_back(entry.first);
    if (keyLess) std::stable_sort(keys.begin(), keys.end(), keyLess);
    Traversal(
        keys,
        [&](const typename Dict::key_type& key) {
          auto it = dict.find(key);
          if (it != dict.end()) act(key, it->second);
        },
        reverse);
  }

  // Runs every action, first to last (length read before every step).
  template <class Action>
  static void Invoke(const std::vector<Action>& actionList) {
    for (std::size_t i = 0; i < actionList.size(); ++i) {
      Action a = actionList[i];
      if (!Missing(a)) a();
    }
  }
  template <class Action, class Data>
    requires std::is_invocable_v<const Action&, const Data&>
  static void Invoke(const std::vector<Action>& actionList, const Data& data) {
    for (std::size_t i = 0; i < actionList.size(); ++i) {
      Action a = actionList[i];
      if (!Missing(a)) a(data);
    }
  }
  // Runs `action` once for every item of `data`, first to last.
  template <class Action, class T>
    requires std::is_invocable_v<const Action&, const T&>
  static void Invoke(const Action& action, const std::vector<T>& data) {
    if (Missing(action)) return;
    for (std::size_t i = 0; i < data.size(); ++i) {
      T item = data[i];
      action(item);
    }
  }

 private:
  template <class F>
  static bool Missing(const F& f) {
    if constexpr (std::is_constructible_v<bool, const F&>) return !static_cast<bool>(f);
    else return false;
  }
};
