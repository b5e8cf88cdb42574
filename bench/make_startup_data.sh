#!/usr/bin/env bash
# Makes a PD.mdb with <blocks> time blocks, as many activities, and one plan in every block of
# every day of ten years around today: make_startup_data.sh <schema.sql> <out.mdb> <blocks>
set -euo pipefail
schema="$1"; out="$2"; blocks="$3"
rm -f "$out"
sqlite3 "$out" < "$schema"
sqlite3 "$out" <<SQL
BEGIN;
WITH RECURSIVE b(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM b WHERE i < $blocks)
INSERT INTO SJ SELECT printf('%03d', i), '时段' || i,
  printf('%02d:%02d:00', (i * 2) / 60 % 24, (i * 2) % 60),
  printf('%02d:%02d:00', (i * 2 + 2) / 60 % 24, (i * 2 + 2) % 60) FROM b;
WITH RECURSIVE b(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM b WHERE i < $blocks)
INSERT INTO HD SELECT printf('A%04d', i), '活动' || i, '1-工作', 0, (i * 2654435761) % 16777216 FROM b;
WITH RECURSIVE d(n) AS (SELECT -1825 UNION ALL SELECT n + 1 FROM d WHERE n < 1824)
INSERT INTO JH SELECT date('now', 'localtime', n || ' days'), SJ.SJKH, '活动' || CAST(SJ.SJKH AS INTEGER), '要求', 1
  FROM d, SJ;
COMMIT;
SQL
