/*
 * Holds the one process-wide log pointer and a nesting count of running operations; call_operation
 * logs only while the count is zero, so operations called inside a logged one stay out.
 */
#include "script/operation_log.h"

namespace {
std::vector<std::string>* g_operation_log = nullptr;
int g_operation_depth = 0;
}  // namespace

OperationScope::OperationScope() { ++g_operation_depth; }
OperationScope::~OperationScope() { --g_operation_depth; }
bool OperationScope::outermost() { return g_operation_depth == 0; }

std::vector<std::string>* set_operation_log(std::vector<std::string>* log) {
  std::vector<std::string>* previous = g_operation_log;
  g_operation_log = log;
  return previous;
}

bool operation_log_enabled() { return g_operation_log != nullptr; }

void log_operation(std::string entry) {
  if (g_operation_log != nullptr) g_operation_log->push_back(std::move(entry));
}
