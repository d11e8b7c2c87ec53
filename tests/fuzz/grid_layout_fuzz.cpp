// Grid layout XML: a layout text that is read writes back to a text that
// reads as the same layout; a refused text always says why.
#include "FuzzSupport.h"

#include "settings/GridLayout.h"

namespace {

const QString kGrid = QStringLiteral("Сетка");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    QString error;
    const std::optional<GridLayout> layout = GridLayout::fromXml(text, kGrid, &error);
    if (!layout) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(layout->gridName == kGrid);
    const QString written = layout->toXml();
    QString againError;
    const std::optional<GridLayout> again = GridLayout::fromXml(written, kGrid, &againError);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *layout);
    FUZZ_CHECK(again->toXml() == written);
    return 0;
}
