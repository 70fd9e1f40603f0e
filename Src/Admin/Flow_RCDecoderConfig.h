#pragma once
// The decoder settings dialog's controller: shows the settings of the first decoder of each of
// the two offered types (a copy each), and on OK stores the shown one into the decoder list,
// makes its type the active one, writes the decoder and parameter files and has the decoder
// restart. Cancel and the close box change nothing. Threads: window thread only.

#include "Decoder.h"
#include "GUI_RCDecoder.h"

#include <QEvent>
#include <QPointer>
#include <functional>
#include <memory>

class TFlow_RCDecoderConfig {
public:
    static constexpr int kWindowId = TGUI_RCDecoderDlg::kWindowId;

    TFlow_RCDecoderConfig();
    ~TFlow_RCDecoderConfig();
    TFlow_RCDecoderConfig(const TFlow_RCDecoderConfig&) = delete;
    TFlow_RCDecoderConfig& operator=(const TFlow_RCDecoderConfig&) = delete;

    void Execute();
    void Init();
    // The shown type: 0 or 1 (the two items of the type choice).
    int ShownType() const { return FShownType; }
    void ShowType(int type);
    // False, with the files named, when a file could not be written.
    bool OkClick(QString* failed = nullptr);
    void CancelClick();

    TGUI_RCDecoderDlg* Form() const { return FForm; }
    std::function<void(QEvent::Type type, int wParam)> PostMessage;
    std::function<void(const QString& text)> ShowError;

private:
    void Load(int type);
    void Store(int type);

    QPointer<TGUI_RCDecoderDlg> FForm;
    std::unique_ptr<TDecoder> FCopies[2]; // null when the list has no decoder of that type
    int FShownType = 1;
    bool FDone = false;
};
