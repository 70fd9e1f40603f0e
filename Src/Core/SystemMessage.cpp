#include "SystemMessage.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

TSystemMessage::TSystemMessage(quint8 kind, const QString& title, const QString& text)
    : FTitle(title), FText(text), FKind(kind) {}

TSystemMessage::TSystemMessage(quint8 kind, const QString& title, const QString& text, qint64 postedMs,
                               qint64 durationMs)
    : FTitle(title), FText(text), FExpiry(postedMs + durationMs + 1000), FKind(kind) {}

TSystemMessage::~TSystemMessage() = default;

void TSystemMessage::Show(const TPanelFactory& factory) {
    if (factory)
        FPanel = factory(*this);
    if (FPanel) {
        FPanel->OnCloseClicked = [this] { Close(); };
        FPanel->SlideIn();
    }
    FShown = true;
}

void TSystemMessage::Close() {
    if (FClosed || FClosing)
        return;
    if (FPanel) {
        FClosing = true;
        // The panel may report the end after this call returned; the shared state outlives the loop.
        struct TWait {
            bool Done = false;
            QEventLoop* Loop = nullptr;
        };
        auto wait = std::make_shared<TWait>();
        QEventLoop loop;
        wait->Loop = &loop;
        FPanel->SlideOut([wait] {
            wait->Done = true;
            if (wait->Loop)
                wait->Loop->quit();
        });
        // A movement that stops without reporting its end (its animation stopped or gone), or one
        // that never ends, does not hold the window thread.
        QElapsedTimer waited;
        waited.start();
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [this, &loop, &waited] {
            if (!FPanel->IsMoving() || waited.elapsed() >= kCloseWaitMs)
                loop.quit();
        });
        check.start(kCloseCheckMs);
        if (!wait->Done && FPanel->IsMoving())
            loop.exec();
        wait->Loop = nullptr;
        FClosing = false;
    }
    FClosed = true;
}
