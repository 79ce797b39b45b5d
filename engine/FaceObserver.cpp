/*
 * Shows a run's progress in a text box and puts its questions and errors to the user through
 * message boxes. Both progress methods also let pending events through.
 */
#include "engine/FaceObserver.h"

#include "app/ProgressTextBox.h"
#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"

void FaceObserver::ShowProgress(const std::string& path) {
    // SetControl(nullptr) still sets hasControl_, so the pointer needs its own test.
    if (!hasControl_ || control_ == nullptr) return;
    ShownTextInto(shown_, path);
    control_->SetText(shown_);
    control_->ProcessPendingEvents();
}

void FaceObserver::WhileWaiting() {
    if (control_ != nullptr) control_->ProcessPendingEvents();
}

bool FaceObserver::ConfirmAbort() {
    return AskConfirm(MsgStyle::YesNo + MsgStyle::Question, RunQuestion::Abort, RunQuestion::AbortTitle);
}

bool FaceObserver::ConfirmDeleteForGood() {
    // With DefaultButton2 the preselected answer is No, so a bare Enter deletes nothing.
    return AskConfirm(MsgStyle::YesNo + MsgStyle::Exclamation + MsgStyle::DefaultButton2, RunQuestion::DeleteForGood,
                      RunQuestion::DeleteTitle);
}

void FaceObserver::ShowError(const RuntimeError& error) { ShowRuntimeError(error); }
