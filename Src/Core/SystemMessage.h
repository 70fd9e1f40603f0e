#pragma once
// One notification: kind, title, text, expiry and, once shown, its sliding panel.
// Threads: created on any thread (by the queue's Add operations); shown, closed and freed on the
// window thread only.

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>

class TSystemMessage {
public:
    enum TKind : quint8 { kError = 0, kWarning = 1, kInformation = 2 };

    // The sliding panel as the notification needs it; the window side builds it.
    class TPanel {
    public:
        virtual ~TPanel() = default;
        virtual void SlideIn() = 0;
        // Starts sliding out; finished is called once the movement has ended.
        virtual void SlideOut(std::function<void()> finished) = 0;
        virtual bool IsMoving() const = 0;
        // Set by the notification: the panel's close button calls it.
        std::function<void()> OnCloseClicked;
    };
    using TPanelFactory = std::function<std::unique_ptr<TPanel>(const TSystemMessage&)>;

    TSystemMessage(quint8 kind, const QString& title, const QString& text);
    // Expires at postedMs + durationMs + 1000 on the steady millisecond clock.
    TSystemMessage(quint8 kind, const QString& title, const QString& text, qint64 postedMs, qint64 durationMs);
    ~TSystemMessage();
    TSystemMessage(const TSystemMessage&) = delete;
    TSystemMessage& operator=(const TSystemMessage&) = delete;

    // Builds the panel (when the factory gives one) and starts sliding it in.
    void Show(const TPanelFactory& factory);
    // Slides the panel out and waits for the end of the movement, processing events meanwhile; at
    // most until the panel stops moving, or kCloseWaitMs.
    void Close();
    static constexpr int kCloseWaitMs = 5000;
    static constexpr int kCloseCheckMs = 50;
    // What the notice told is over: the next pass closes it, or never shows it. Any thread.
    void Withdraw() { FWithdrawn = true; }
    bool IsWithdrawn() const { return FWithdrawn; }

    quint8 Kind() const { return FKind; }
    const QString& Title() const { return FTitle; }
    const QString& Text() const { return FText; }
    qint64 Expiry() const { return FExpiry; } // 0: stays until closed
    bool IsShown() const { return FShown; }
    bool IsClosed() const { return FClosed; }
    TPanel* Panel() const { return FPanel.get(); }

private:
    QString FTitle;
    QString FText;
    bool FClosed = false;
    bool FClosing = false;
    qint64 FExpiry = 0;
    bool FShown = false;
    std::atomic<bool> FWithdrawn{false};
    quint8 FKind = kInformation;
    std::unique_ptr<TPanel> FPanel;
};
