// Feeds arbitrary bytes to pela-cel's report on a set's files, under a cel's
// and a palette's name (the name decides a headerless file whose length fits
// both): every file gets a summary, and the verdict agrees with the loaders.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "celtool/file_report.h"
#include "formats/cel_format.h"
#include "formats/kcf_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pela;
    const std::span<const std::uint8_t> bytes(data, size);
    for (const char* name : {"FUZZ.CEL", "FUZZ.KCF"}) {
        const FileReport report = describe_kiss_file(name, bytes);
        if (report.summary.empty()) __builtin_trap();
        if (report.kind == KissFileKind::Unknown && !report.refused) __builtin_trap();
        if (report.kind == KissFileKind::KissCel || report.kind == KissFileKind::OldCel) {
            const bool taken = read_cel(bytes).status == CelStatus::Ok;
            if (taken != (report.verdict.rfind("CEL LOAD takes it", 0) == 0)) __builtin_trap();
        }
        if (report.kind == KissFileKind::KissPalette || report.kind == KissFileKind::OldPalette) {
            const bool taken = read_kcf(bytes, PaletteGroups{}).status == KcfStatus::Ok;
            if (taken != (report.verdict == "KCF LOAD takes it")) __builtin_trap();
        }
    }
    return 0;
}
