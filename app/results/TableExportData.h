// A table view's contents as the engine's export data: what the view shows, in its order. GUI
// thread.
#pragma once

#include "export/ExportTable.h"

#include <QVariant>
#include <string>

class QTableView;

// A cell's Qt::DisplayRole value as an export cell: whole numbers and real numbers stay numbers, no
// value is an empty cell, anything else is its text.
zz::ExportCell exportCell(const QVariant& value);

// The view's header and every row in the order shown (after sorting or moved sections), the
// hidden columns left out. Cells are the model's Qt::DisplayRole values, so numbers keep their full
// value whatever a delegate shows.
zz::ExportTable exportTable(const QTableView* view, const std::string& name);
