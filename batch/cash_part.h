#pragma once

// Who is paid in cash, and how much: the step over the reader's rows that
// splits each person's pay into the part that goes into the envelope and the
// part paid by transfer.
//
// Offices seldom pay everyone in cash. Payroll exports say per person how the
// pay goes out, in a 支払区分 / 支給方法 column (現金, 振込, 口座振込, or codes
// with their legend in the header: 支払区分(0:現金,1:振込)), and often split
// it: most by transfer, the remainder in cash (端数支給), either in columns of
// their own (振込額 beside 現金支給額) or only by a rule the office applies
// (the transfer in whole thousands, the rest in the envelope).
//
// The reader takes the envelope's column as it always does (a cash column,
// else the net pay); this step, given the header, finds the 支払区分 and the
// transfer by their titles and then judges each row:
//  - a row the 支払区分 says is paid in cash: all of its pay in cash;
//  - by transfer: all of it by transfer, unless a rule (CashPartRule) or a
//    transfer column leaves part of it in cash;
//  - both (併用): as by transfer, and a rule or a transfer column is needed;
//  - no 支払区分 column: in cash, or split by the rule when there is one;
//  - the export's own cash column: that is the cash, and the transfer is its
//    transfer column (or the net pay less the cash) when the file has one.
// A 支払区分 the step cannot place, a transfer cell it cannot read or one
// larger than the pay is a bad line naming its cell. A row whose cash part is
// 0 gets no envelope and is counted as such (PaymentTally).

#include "batch/payroll_reader.h"
#include "core/amount_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallivo::batch {

// How a row's 支払区分 says it is paid.
enum class PaymentWay : std::uint8_t {
    Unsaid,   // the file has no 支払区分
    Cash,     // 現金
    Transfer, // 振込
    Both,     // 併用: by transfer with a part in cash
};

// 現金, 振込, 併用; empty for Unsaid.
const char* paymentWayWord(PaymentWay way);

// How much of a payment by transfer stays in cash, when the file gives only
// the net pay.
struct CashPartRule {
    enum class Kind : std::uint8_t {
        None,           // nothing: a transfer is the whole pay
        Below,          // the amount below whole `unit`s in cash, the rest by transfer
        TransferColumn, // a column holds the transfer; the cash is the rest
    };
    Kind kind = Kind::None;
    Amount unit = 0;        // Below: 100, 1,000 or 10,000
    int transferColumn = 0; // TransferColumn: from 1

    bool any() const { return kind != Kind::None; }
    friend bool operator==(const CashPartRule&, const CashPartRule&) = default;
};

// "below:1000", "below:10000", "fixed-transfer-column=N" (also with ':'),
// "none"; nothing when the text is none of them.
std::optional<CashPartRule> readCashPartRule(std::string_view text);
// The same form back.
std::string cashPartRuleText(const CashPartRule& rule);
// In words: "千円未満の端数を現金、残りを振込".
std::string describeCashPartRule(const CashPartRule& rule);

// One person's pay as it goes out.
struct PaySplit {
    Amount cash = 0;     // into the envelope
    Amount transfer = 0; // by transfer
    PaymentWay way = PaymentWay::Unsaid;

    friend bool operator==(const PaySplit&, const PaySplit&) = default;
};

// The split of a pay by a rule that needs no column (None or Below), for a
// row whose 支払区分 is `way`: what the sheet applies when its setting
// changes. A Both row without a rule is all by transfer here; the reader
// refuses such a row instead.
PaySplit splitByRule(Amount pay, PaymentWay way, const CashPartRule& rule);

struct PaymentOptions {
    // The 支払区分's column, from 1; 0: found by its title.
    int paymentColumn = 0;
    // The values that mean cash, and transfer, in place of the usual words
    // (現金, 現金支給, 手渡し / 振込, 口座振込, 銀行振込, ...); empty: those.
    // A header's legend (0:現金,1:振込) is read either way.
    std::vector<std::string> cashValues;
    std::vector<std::string> transferValues;
    CashPartRule cashPart;
};

// What each value of the 支払区分 means, as the options and the header say.
struct PaymentLegend {
    std::vector<std::pair<std::string, PaymentWay>> codes; // from the header's title
};

// The counts a run or a sheet shows of who is paid how.
struct PaymentTally {
    std::int64_t people = 0;      // every row split
    std::int64_t envelopes = 0;   // with a cash part
    std::int64_t cash = 0;        // the cash parts
    std::int64_t byTransfer = 0;  // with a transfer
    std::int64_t transfer = 0;    // the transfers
    std::int64_t split = 0;       // with both
    std::int64_t noEnvelope = 0;  // no cash part: no envelope, no receipt line
    std::int64_t wayCash = 0;     // whose 支払区分 says cash
    std::int64_t wayTransfer = 0; // says transfer (or both)
    std::int64_t splitByRule = 0; // the cash part by the rule

    void add(const PaySplit& split);
    void take(const PaySplit& split); // the same, taken out again
    friend bool operator==(const PaymentTally&, const PaymentTally&) = default;
};

// "現金 40 人 1,234,567 円、振込 260 人 50,000,000 円 (うち現金と併せて 255 人)、
// 現金なし 5 人 (封筒なし)".
std::string describePaymentTally(const PaymentTally& tally);

class PaymentSplitter {
public:
    explicit PaymentSplitter(PaymentOptions options = {});

    // Lays the columns out from the reader's shape. False, with `refusal`
    // set, when the options do not fit the file (a column it lacks, a rule
    // beside the export's own cash column).
    bool shape(const InputShape& shape, std::string& refusal);

    // Whether rows are split at all: else every row is all cash, as without
    // this step (a plain list of names and amounts).
    bool active() const { return m_active; }
    int paymentColumn() const { return m_paymentColumn; }
    int transferColumn() const { return m_transferColumn; }
    // With the export's own cash column: the net pay, which gives the
    // transfer when there is no transfer column.
    int netColumn() const { return m_netColumn; }
    bool cashColumn() const { return m_cashColumn; }
    const CashPartRule& rule() const { return m_options.cashPart; }

    // What was found, for a note to the user: which column says who is paid
    // in cash, by which words, and how the cash part is made.
    std::string describe() const;

    // The split of a row; nothing, with `problem` and `column` (the cell's,
    // from 1) set, when it is a bad line. The row's amount is the reader's.
    std::optional<PaySplit> split(const PayrollRow& row, std::string& problem, int& column) const;

    // What a 支払区分's text means; nothing when it cannot be placed.
    std::optional<PaymentWay> wayOf(std::string_view cell) const;

private:
    PaymentOptions m_options;
    InputShape m_shape;
    bool m_active = false;
    bool m_cashColumn = false; // the amount is the export's cash column
    int m_paymentColumn = 0;
    int m_transferColumn = 0;
    int m_netColumn = 0;
    bool m_transferByTitle = false;
    PaymentLegend m_legend;
    std::vector<std::string> m_cashKeys;
    std::vector<std::string> m_transferKeys;
};

// Whether a header's cell names a 支払区分 (支払区分, 支給方法, ... with or
// without a legend after it).
bool isPaymentTitle(std::string_view cell);

} // namespace tallivo::batch
