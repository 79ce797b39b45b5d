#pragma once

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "app/ProgressTextBox.h"

// The copy job's progress line over a QLineEdit. A job writes a path per
// file, far more often than a screen can show, so the box's text changes at
// most once a frame (about 16 ms); the last text always reaches it (by a
// short timer, or when this object goes). ProcessPendingEvents always runs
// the event loop, so an abort click reaches the job at once.
class QtProgressTextBox : public ProgressTextBox {
public:
    static constexpr int DefaultFrameMilliseconds = 16;
    // Tests set 0 so that every text reaches the box at once.
    static void SetFrameMilliseconds(int milliseconds) { frameMilliseconds_ = milliseconds; }

    explicit QtProgressTextBox(QLineEdit* box);
    ~QtProgressTextBox() override;
    QtProgressTextBox(const QtProgressTextBox&) = delete;
    QtProgressTextBox& operator=(const QtProgressTextBox&) = delete;

    void SetText(const std::string& text) override;
    void ProcessPendingEvents() override;

    // Puts a text still waiting for its frame into the box now.
    void Flush();

private:
    QPointer<QLineEdit> box_;
    QString pending_;
    bool hasPending_ = false;
    QElapsedTimer sinceShown_;
    QTimer flushTimer_;
    static inline int frameMilliseconds_ = DefaultFrameMilliseconds;
};
