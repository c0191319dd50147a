#include "state/exit_code.h"

namespace pela {

const char* exit_message(std::int16_t code) {
    switch (code) {
        case ExitNormal:
            return "お疲れさまでした。\n";
        case ExitNoGraphics:
            return "この機械でPELA.EXEを使うことはできないようです\n";
        case ExitOutOfMemory:
            return "メモリが不足しました\n";
        case ExitConfigWrite:
            return "環境設定ファイルエラー\n";
        case ExitNoStartDirectory:
            return "起動ディレクトリの取得ができませんでした\n";
        case ExitNoMouse:
            return "マウスドライバを組み込んで下さい\n";
        case ExitWorkFile:
            return "作業用ファイルエラー\n";
        default:
            return "";
    }
}

}  // namespace pela
