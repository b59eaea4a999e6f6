/*
 * Turns named bundles into numbered nodes with edge lists and walks them depth first. The
 * constructor walks the whole graph once to reject cycles, so later AllDependencies calls run on a
 * graph known to have none. Both use Walk, which differs only in whether it records the finishing
 * order.
 */
#include "engine/bundle/dependency_graph.h"

#include <stdexcept>

namespace engine {

DependencyGraph::DependencyGraph(std::vector<Node> nodes) {
  names_.reserve(nodes.size());
  for (const Node& node : nodes) {
    if (!index_.emplace(node.name, static_cast<int>(names_.size())).second)
      throw std::runtime_error("bundle '" + node.name + "' is listed twice");
    names_.push_back(node.name);
  }
  edges_.resize(nodes.size());
  // Edges need a second pass because a bundle may depend on one listed after it.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    for (const std::string& dependency : nodes[i].direct) {
      auto it = index_.find(dependency);
      if (it == index_.end())
        throw std::runtime_error("bundle '" + nodes[i].name + "' depends on '" + dependency +
                                 "', which is not listed");
      edges_[i].push_back(it->second);
    }
  }
  std::vector<Mark> marks(names_.size(), Mark::Unvisited);
  // The marks are shared between these walks, so a node finished by an earlier one is not walked
  // again.
  for (int i = 0; i < static_cast<int>(names_.size()); ++i)
    if (marks[i] == Mark::Unvisited) Walk(i, marks, nullptr);
}

std::vector<std::string> DependencyGraph::AllDependencies(std::string_view name) const {
  auto it = index_.find(std::string(name));
  if (it == index_.end()) return {};
  std::vector<Mark> marks(names_.size(), Mark::Unvisited);
  std::vector<int> finished;
  Walk(it->second, marks, &finished);
  finished.pop_back();  // the start itself finishes last
  std::vector<std::string> result;
  result.reserve(finished.size());
  for (int node : finished) result.push_back(names_[node]);
  return result;
}

void DependencyGraph::Walk(int start, std::vector<Mark>& marks, std::vector<int>* finished) const {
  // Each frame: a node and the position of its next edge to follow.
  std::vector<std::pair<int, std::size_t>> stack{{start, 0}};
  marks[start] = Mark::InProgress;
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    // A node finishes after everything it needs. If a needs b and c, and b needs c, the order is
    // c, b, a.
    if (next == edges_[node].size()) {
      marks[node] = Mark::Done;
      if (finished) finished->push_back(node);
      stack.pop_back();
      continue;
    }
    // Advances the frame through the reference and copies the target out, since emplace_back below
    // may move the stack and invalidate node and next.
    const int target = edges_[node][next++];
    if (marks[target] == Mark::Done) continue;
    if (marks[target] == Mark::InProgress) {
      std::string cycle;
      bool on_cycle = false;
      // Frames before the target only lead to the cycle and are left out: with a, b, c stacked and
      // c needing b, the text is "b -> c -> b".
      for (const auto& frame : stack) {
        on_cycle = on_cycle || frame.first == target;
        if (on_cycle) cycle += names_[frame.first] + " -> ";
      }
      throw std::runtime_error("dependency cycle: " + cycle + names_[target]);
    }
    marks[target] = Mark::InProgress;
    stack.emplace_back(target, 0);
  }
}

}  // namespace engine
