// A scan bench with the synthetic two-box scan on the glass, its template in
// the fields and the stand-in decoder bound.
#pragma once

#include <QComboBox>

#include <utility>

#include "scan/decoder_binding.h"
#include "fake_decoder.h"
#include "scan_test_support.h"

// The synthetic layout in the template fields: two boxes, 10 x 10 and 8 x 12.
inline void useSyntheticTemplate(const ScanBench &bench)
{
    auto *count = bench.get<QComboBox>("Cmb_BoxCount");
    count->setCurrentIndex(1);
    bench.window->Cmb_BoxCountChange();
    const std::pair<const char *, const char *> fields[] = {
        {"Edt_Top", "18"},        {"Edt_Left", "48"},       {"Edt_Width", "125"},  {"Edt_Height", "125"},
        {"Edt_Row", "10"},        {"Edt_Column", "10"},     {"Edt_TopBox2", "193"}, {"Edt_LeftBox2", "58"},
        {"Edt_WidthBox2", "104"}, {"Edt_HeightBox2", "71"}, {"Edt_RowBox2", "8"},  {"Edt_ColumnBox2", "12"}};
    for (const auto &[name, value] : fields)
        bench.setField(name, QString::fromLatin1(value));
}

inline void useOneBox(const ScanBench &bench)
{
    bench.get<QComboBox>("Cmb_BoxCount")->setCurrentIndex(0);
    bench.window->Cmb_BoxCountChange();
}

struct FakeBench : ScanBench {
    FakeBench()
    {
        useSyntheticTemplate(*this);
        putOnTheGlass(fake::syntheticScan());
        fake::reset(programDir.path());
        Decoder().QuorvexImage1 = &fake::QuorvexImage1;
    }
};
