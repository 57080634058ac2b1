#pragma once

// Opening a payroll file in the sheet: the shared reader runs on a worker
// thread while a progress dialog, which can cancel it, keeps the window
// alive; the columns are asked for when the file cannot tell them, and the
// lines that could not be read are shown before anything is opened.

#include "batch/cash_part.h"
#include "batch/payroll_file.h"
#include "batch/payroll_list.h"
#include "batch/payroll_reader.h"
#include "sheet/sheet_prompts.h"

#include <QString>

#include <chrono>
#include <optional>
#include <vector>

class QWidget;

namespace tallivo {

// What is read: a paste's text, or a file, read whole on the worker (the
// list keeps its bytes as its source); or a workbook's sheet, whose cells the
// list keeps.
struct OpenInput {
    std::shared_ptr<const std::string> bytes; // read these when set
    QString path;                             // else read this file
    // Else read this (the caller keeps it), `path` being its workbook.
    batch::RecordSource* records = nullptr;
};

struct OpenRequest {
    QString name;                           // for the dialogs: the file's name, or 貼り付け
    bool alwaysAskColumns = false;          // the user asked to choose the columns
    std::optional<ColumnChoice> lastChoice; // proposed when the columns are asked for
    bool quiet = false;                     // no bad-lines question: any bad line fails the read
    bool ownList = false;                   // the sheet's own copy: every row is a person's
    // A read quicker than this shows no progress dialog at all.
    std::chrono::milliseconds progressDelay{400};
    // The rows are paid by it unless the file has a rule of its own.
    CashRule defaultRule;
    // The cash part of a payment by transfer, for a file that gives only the
    // net pay (the sheet's setting).
    batch::CashPartRule cashPart;
};

struct OpenOutcome {
    enum class Status { Opened, Cancelled, Failed };
    Status status = Status::Failed;
    // The rows, with the settings the file came with and the file kept as
    // their source.
    batch::PayrollList list;
    QString error;
    std::optional<ColumnChoice> chosen; // the columns the user chose, to remember
    std::vector<BadLine> badLines;      // only with quiet: why it failed
    long skippedLines = 0;              // titles and total rows passed over
    // The sheet's own columns, when the file has them (payroll_file.h).
    std::optional<CashRule> defaultRule;
    std::optional<CashStock> stock;
    // What the reader found: which column the amounts came from and why
    // (batch::describeAmountColumn), the 社員番号 and 所属 columns, the header.
    batch::InputShape shape;
    // Who was taken as paid in cash and why, when the file says how the pay
    // goes out (batch::PaymentSplitter::describe); empty otherwise.
    QString paymentNote;
};

// `input` is read on a worker thread, as often as the columns are asked
// for; a file's bytes are kept in it.
OpenOutcome readPayrollInput(QWidget* parent, OpenInput& input, const OpenRequest& request,
                             SheetPrompts& prompts);

} // namespace tallivo
