// The texts of the eight help pages. Blanks are significant: they align the
// descriptions in a column. A page has the rows between its title and the
// footer (1 to 22); a row of 80 cells would wrap onto the next.
#include <array>

#include "platform/texts.h"
#include "ui/help_viewer.h"

namespace pela {

namespace {

// clang-format off
// room: 79x22
constexpr const char* kPage1 = N_("このソフトはKISS/GS規格のセルデータ・パレットデータを作成するツールです。\n\n"
    "自分の描いた絵を即座にセルデータとして保存できるので超便利(のはず)(^_^)\n"
    "セルデータと同時にパレットデータも作成可能。\n"
    "PELA.EXE上でコンフィグファイルの修正やKISS.EXEの直接実行もできます。\n");

// room: 79x22
constexpr const char* kPage2 = N_("操作\n\n"
    "左クリック  描画／始点・終点・表示先の決定／コマンドの選択(決定)／輝度を上げる\n"
    "右クリック  色のスポイト／コマンドのキャンセル／輝度を下げる\n\n"
    "キーボードでの操作:\n"
    "フルキーの0-F   描画色の直接指定\n"
    "(CTRLキーを押しながら0-9でパレット組を変更)\n"
    "リターンキー    描画色指定ウインドウを開く\n"
    "カーソルキー    描画色、マウス位置等の情報ウインドウを移動させる\n"
    "スペースキー    情報ウインドウ表示色の変更\n"
    "INSキー         画面状態の記憶(FIXコマンドに相当)\n"
    "DELキー         画面状態の復活(UNDOコマンドに相当)\n"
    "HELPキー        オンラインヘルプ(HELPコマンドに相当)\n"
    "ESCキー         メニュー画面を出す");

// room: 79x22
constexpr const char* kPage3 = N_("コマンドメニュー\n\n"
    "PEN     描画コマンドの選択\n"
    "FILE    セルファイル、パレットファイルのセーブ・ロード\n"
    "EFFECT  画面のFIX、UNDO、全画面クリア、色の置き換え、アンチエイリアス処理\n"
    "OPTION  CNFファイル編集、KISS.EXE起動、環境設定、COMMAND.COM呼び出し\n"
    "PALET   パレット設定ウインドウを開く\n"
    "ZOOM    ズームモードに入る\n"
    "HELP    オンラインヘルプ\n"
    "QUIT    PELA.EXE終了\n");

// room: 79x22
constexpr const char* kPage4 = N_("描画コマンド\n\n"
    "PSET    点の描画(左ボタンのドラッグで軌跡)\n"
    "LINE    直線の描画\n"
    "BOX     長方形の描画\n"
    "BOXFILL 塗りつぶし長方形の描画\n"
    "CIRCLE  円弧の描画\n"
    "PAINT   領域塗りつぶし\n"
    "COPY    矩形領域のコピー\n"
    "注意:\nBOX、BOXFILL、COPYコマンドは左上から右下の指定になります。\n");

// room: 79x22
constexpr const char* kPage5 = N_("ファイルコマンド\n\n"
    "CEL SAVE    セルファイルのセーブ\n"
    "CEL LOAD    セルファイルのロード\n"
    "KCF SAVE    パレットファイルのセーブ\n"
    "KCF LOAD    パレットファイルのロード\n"
    "注意:\nファイル名は主ファイル名のみ入力します。\n");

// room: 79x22
constexpr const char* kPage6 = N_("EFFECTコマンド\n\n"
    "FIX         画面状態の記憶\n"
    "UNDO        画面状態の復元\n"
    "CLEAR       全画面クリア\n"
    "C.CHANGE    色の置き換え\n"
    "A.A.M.      輪郭色(パレット番号1番)に対するアンチエイリアス処理もどき\n");

// room: 79x22
constexpr const char* kPage7 = N_("OPTIONコマンド\n\n"
    "EDIT CNF    CNFファイルの編集\n"
    "KISS.EXE    KISS.EXEを起動\n"
    "CONFIG      環境設定\n"
    "SHELL       COMMAND.COM呼び出し\n");

// room: 79x22
constexpr const char* kPage8 = N_("利用に関して\n\n"
    "\n\n"
    "PELA.EXE version 0.11");

// clang-format on

constexpr std::array<const char*, kHelpPages> kPages = {
    kPage1, kPage2, kPage3, kPage4, kPage5, kPage6, kPage7, kPage8,
};

}  // namespace

const char* help_page_text(int n) {
    if (n < 1 || n > kHelpPages) return "";
    return kPages[n - 1];
}

}  // namespace pela
