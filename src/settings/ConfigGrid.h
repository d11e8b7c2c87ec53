#pragma once

#include <QTableView>

// A grid of the settings window that can post the edit in progress, as the
// save button does before it commits.
class ConfigGrid : public QTableView
{
    Q_OBJECT

public:
    using QTableView::QTableView;

    // Hands an open cell editor's text to the model and closes the editor.
    void postEdit();
};
