# Each department's people and amount in payroll-departments.csv
# (社員番号,氏名,所属,支給額), the amount grouped by thousands as the pages
# print it: "営業部 90 36,649,881". Run with -F, on the file without its header.
function grouped(value,    text) {
    text = ""
    while (value >= 1000) {
        text = sprintf(",%03d", value % 1000) text
        value = int(value / 1000)
    }
    return value text
}
{ people[$3]++; amount[$3] += $4 }
END { for (d in people) printf "%s %d %s\n", d, people[d], grouped(amount[d]) }
