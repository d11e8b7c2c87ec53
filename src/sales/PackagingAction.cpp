/*
 * Packages one check line in place. A missing line, or one whose fasovkaPack is above 1, is
 * refused. Otherwise the dialog opens over the parent's top window, the chosen count is checked
 * against the package size, and the model splits the line. Any exception from the split becomes
 * false.
 */
#include "PackagingAction.h"

#include "CheckModel.h"
#include "TfrmSetFasovka.h"

#include <QWidget>

#include <stdexcept>

namespace PackagingAction {

bool run(QWidget *parent, CheckModel &model, int lineId, Prompt &prompt)
{
    const CheckLine *line = model.line(lineId);
    if (!line || line->fasovkaPack > 1)
        return false;
    TfrmSetFasovka dialog(model, lineId, prompt, parent ? parent->window() : nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const int parts = dialog.chosenCount();
    if (!TfrmSetFasovka::canSplit(parts, dialog.packageSize()))
        return false;
    try {
        return model.splitPackage(lineId, parts);
    } catch (const std::exception &) {
        // the split is all or nothing: the line stays as it was
        return false;
    }
}

} // namespace PackagingAction
