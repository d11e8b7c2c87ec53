#pragma once

class CheckModel;
class Prompt;
class QWidget;

// "Расфасовать товар" of the check window: the button, the ellipsis of the
// packaging column and the hot key all come here.
namespace PackagingAction {

// Opens the packaging dialog for the line and, when it closes with
// "Расфасовать", puts the chosen parts of one package in place of the line.
// A line that already holds parts, or no line at all, is left alone. An error
// of the split leaves the line as it was, without a message. True when the
// line was split.
bool run(QWidget *parent, CheckModel &model, int lineId, Prompt &prompt);

} // namespace PackagingAction
