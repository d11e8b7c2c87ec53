/*
 * Pushes an open cell editor's text into the model and closes the editor.
 */
#include "ConfigGrid.h"

void ConfigGrid::postEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}
