#include "bench/driver/DriverObserver.h"

#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"

void DriverObserver::ShowError(const RuntimeError& error) {
    const std::string text = "quorvel-driver: " + ToLineFeeds(RuntimeErrorText(error)) + "\n";
    std::fwrite(text.data(), 1, text.size(), errors_);
}
