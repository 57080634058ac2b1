#pragma once

// A long payroll file for the sheet's benchmarks, written once per run: the
// header, then invented Japanese names with amounts grouped as spreadsheets
// export them; with a stock, the sheet's 在庫 column holding it.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <random>

namespace tallivo::bench {

inline bool writePayrollFile(const QString& path, int rows, const QByteArray& stock = {})
{
    static const char* const kFamily[] = {"佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺",
                                          "山本", "中村", "小林", "加藤", "能登", "曽根"};
    static const char* const kGiven[] = {"太郎", "花子", "健一",   "美咲", "翔太", "陽子",
                                         "大輔", "由美", "ソウタ", "表子", "能久", "誠"};
    std::mt19937 random(100000);
    QByteArray bytes(stock.isEmpty() ? "\xEF\xBB\xBF氏名,支給額\r\n"
                                     : "\xEF\xBB\xBF氏名,支給額,在庫\r\n");
    bytes.reserve(qsizetype(rows) * 28);
    for (int i = 0; i < rows; ++i) {
        const unsigned amount = 150000 + random() % 300000;
        bytes += kFamily[random() % 12];
        bytes += ' ';
        bytes += kGiven[random() % 12];
        bytes += ",\"";
        bytes += QByteArray::number(amount / 1000) + ',' +
                 QByteArray::number(amount % 1000).rightJustified(3, '0');
        bytes += '"';
        if (!stock.isEmpty())
            bytes += i == 0 ? ",\"" + stock + '"' : QByteArray(",");
        bytes += "\r\n";
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace tallivo::bench
