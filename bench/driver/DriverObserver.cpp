/*
 * Ends the figures line before writing an error, because both go to the same stream, which the
 * observer borrows and does not close.
 */
#include "bench/driver/DriverObserver.h"

#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"

DriverObserver::DriverObserver(std::FILE* errors, bool showLine)
    : errors_(errors), showsLine_(showLine),
      line_([errors](const std::string& text) { std::fwrite(text.data(), 1, text.size(), errors); }) {}

void DriverObserver::ShowError(const RuntimeError& error) {
    line_.End();
    const std::string text = "quorvel-driver: " + ToLineFeeds(RuntimeErrorText(error)) + "\n";
    std::fwrite(text.data(), 1, text.size(), errors_);
}
