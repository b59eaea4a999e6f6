#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

// Bundles and the bundles each one needs directly, checked to be complete and free of cycles.
// The manifest asset answers its dependency queries with it, and the content tool checks the
// dependencies it writes with the same rules.
class DependencyGraph {
 public:
  struct Node {
    std::string name;
    std::vector<std::string> direct;  // in recorded order
  };

  // Throws std::runtime_error on a name listed twice, a dependency on a name that is not listed,
  // or a cycle (the message shows it: "a -> b -> a").
  explicit DependencyGraph(std::vector<Node> nodes);

  // Names in recorded order.
  const std::vector<std::string>& names() const { return names_; }
  bool Contains(std::string_view name) const { return index_.contains(std::string(name)); }
  // Every bundle that `name` needs, directly or through others: each one after the bundles it
  // needs itself, each once, the direct ones in recorded order. Empty for an unknown name.
  std::vector<std::string> AllDependencies(std::string_view name) const;

 private:
  enum class Mark : char { Unvisited, InProgress, Done };
  // Depth-first walk from `start` without recursion (a long chain must not exhaust the stack);
  // appends finished nodes to `finished` when given; throws on a cycle.
  void Walk(int start, std::vector<Mark>& marks, std::vector<int>* finished) const;

  std::vector<std::string> names_;
  std::vector<std::vector<int>> edges_;
  std::unordered_map<std::string, int> index_;
};

}  // namespace engine
