#include "api/context_registry.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "context/finishing.h"

namespace mivu {
namespace {

struct Node {
  MivuHandle handle;
  std::shared_ptr<MPEGContext> context;
};

struct ContextRegistry {
  std::mutex lock;
  std::vector<Node> nodes;  // the oldest first
};

// The library's unload handling alone decides whether contexts may still be touched, so the
// registry must not be destroyed along with other statics.
union Immortal {
  Immortal() : registry() {}
  ~Immortal() {}

  ContextRegistry registry;
} g_immortal;

constexpr ContextRegistry& g_registry = g_immortal.registry;

auto find_node(MivuHandle handle) {
  return std::find_if(g_registry.nodes.begin(), g_registry.nodes.end(),
                      [handle](const Node& node) { return node.handle == handle; });
}

}  // namespace

MivuHandle registry_add(std::unique_ptr<MPEGContext> context) {
  const std::lock_guard lock(g_registry.lock);
  const MivuHandle handle = g_registry.nodes.empty() ? 1 : g_registry.nodes.back().handle + 1;
  if (handle != 0) g_registry.nodes.push_back({handle, std::move(context)});
  return handle;
}

std::shared_ptr<MPEGContext> registry_find(MivuHandle handle) {
  const std::lock_guard lock(g_registry.lock);
  const auto node = find_node(handle);
  return node == g_registry.nodes.end() ? nullptr : node->context;
}

bool registry_remove(MivuHandle handle) {
  std::shared_ptr<MPEGContext> context;
  {
    const std::lock_guard lock(g_registry.lock);
    const auto node = find_node(handle);
    if (node == g_registry.nodes.end()) return false;
    node->context->deleted = true;
    interrupt_feeding(*node->context, finish_delivery);
    context = std::move(node->context);
    g_registry.nodes.erase(node);
  }
  // Joining the workers and deleting the files holds up no other context.
  context.reset();
  return true;
}

void registry_clear() {
  const std::lock_guard lock(g_registry.lock);
  std::vector<Node>().swap(g_registry.nodes);
}

}  // namespace mivu
