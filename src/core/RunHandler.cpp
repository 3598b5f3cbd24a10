#include "RunHandler.h"

#include "RunContext.h"

namespace quorvel {

void ReportHandlerError(RunContext& run, std::string_view message) noexcept {
    try {
        run.errors.ReportError(message);
    } catch (...) {
        // Not even the report could be made (out of memory): go on, as after OK.
    }
}

} // namespace quorvel
