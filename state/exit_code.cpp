/*
 * Turns an exit code into the text printed for it, passing each message through tr so that it can
 * follow the chosen language. A code without a case, such as -5, gives an empty string, never
 * null, so shutdown can write the result unchecked.
 */
#include "state/exit_code.h"

#include "platform/texts.h"

namespace pela {

const char* exit_message(std::int16_t code) {
    switch (code) {
        case ExitNormal:
            // room: 79 (standard output only)
            return tr("お疲れさまでした。\n");
        case ExitNoGraphics:
            // room: 79 (standard output only)
            return tr("この機械でPELA.EXEを使うことはできないようです\n");
        case ExitOutOfMemory:
            return tr("メモリが不足しました\n");
        case ExitConfigWrite:
            return tr("環境設定ファイルエラー\n");
        case ExitNoStartDirectory:
            return tr("起動ディレクトリの取得ができませんでした\n");
        case ExitNoMouse:
            return tr("マウスドライバを組み込んで下さい\n");
        case ExitWorkFile:
            return tr("作業用ファイルエラー\n");
        default:
            return "";
    }
}

}  // namespace pela
