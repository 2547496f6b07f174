#!/usr/bin/env python3
"""Writes the component and summary files of data/components.tsv into
data/files/. The files are small text documents in code page 936 (what the
host reads); their sizes vary, and comp_1001.qcf is large, so downloads
cross many buffers. Run again after changing the catalogue:
    python3 sampleservice/tools/make_files.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, '..', 'data')


def rows():
    with open(os.path.join(DATA, 'components.tsv'), encoding='utf-8') as f:
        lines = [l.rstrip('\r\n') for l in f if l.strip() and not l.startswith('#')]
    head = lines[0].split('\t')
    return [dict(zip(head, l.split('\t'))) for l in lines[1:]]


def value(row, key):
    return '' if row[key] == '~' else row[key]


def component_file(row):
    ident = int(row['id'])
    out = ['Nimbrel component', '[Component]']
    for key in ('id', 'edition', 'bigType', 'smallType', 'title', 'coding', 'company', 'productModel', 'version'):
        out.append('%s=%s' % (key, value(row, key)))
    out.append('[Geometry]')
    # Deterministic filler so that sizes differ from file to file.
    count = 8000 if ident == 1001 else 10 + (ident * 37) % 200
    seed = ident
    for i in range(count):
        seed = (seed * 1103515245 + 12345) & 0x7fffffff
        out.append('P%05d=%d,%d,%d' % (i, seed % 9000, (seed >> 8) % 6000, (seed >> 16) % 3000))
    return '\r\n'.join(out) + '\r\n'


def summary_file(row):
    out = ['构件说明', '名称：' + row['title'], '大类：' + row['bigType'], '小类：' + row['smallType'],
           '版本：' + row['version']]
    if value(row, 'coding'):
        out.append('编码：' + row['coding'])
    if value(row, 'company'):
        out.append('厂商：' + row['company'])
    if value(row, 'productModel'):
        out.append('产品型号：' + row['productModel'])
    out.append('说明：本构件由Nimbrel示例服务提供，仅用于演示与测试。')
    return '\r\n'.join(out) + '\r\n'


def write(name, text):
    with open(os.path.join(DATA, 'files', name), 'wb') as f:
        f.write(text.encode('gbk'))


def main():
    os.makedirs(os.path.join(DATA, 'files'), exist_ok=True)
    for row in rows():
        write(row['file'], component_file(row))
        if row['summary'] not in ('~', '='):
            write(row['summary'], summary_file(row))


if __name__ == '__main__':
    main()
