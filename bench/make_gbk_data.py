#!/usr/bin/env python3
"""Writes the large GBK file bench/run.sh converts to UTF-8: Chinese prose-like lines.

The lines are drawn from the 1000 most frequent Chinese characters (the more frequent, the more
often), Chinese punctuation and now and then ASCII words and digits, each line ending in CR LF,
so that converting it changes no line break and iconv's output is the joiner's to the byte. The
same arguments always give the same bytes; nothing is written when the folder already holds the
file made with the same arguments by this same script.
"""

import argparse
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_join_data import generate_once  # noqa: E402

FREQUENT = (
    "的一是不了在人有我他这个们中来上大为和国地到以说时要就出会可也你对生能而子那得于着下自之年过发"
    "后作里用道行所然家种事成方多经么去法学如都同现当没动面起看定天分还进好小部其些主样理心她本前开"
    "但因只从想实日军者意无力它与长把机十民第公此已工使情明性知全三又关点正业外将两高间由问很最重并"
    "物手应战向头文体政美相见被利什二等产或新己制身果加西斯月话合回特代内信表化老给世位次度门任常先"
    "海通教儿原东声提立及比员解水名真论处走义各入几口认条平系气题活尔更别打女变四神总何电数安少报才"
    "结反受目太量再感建务做接必场件计管期市直德资命山金指克许统区保至队形社便空决治展马科司五基眼书"
    "非则听白却界达光放强即像难且权思王象完设式色路记南品住告类求据程北边死张该交规万取拉格望觉术领"
    "共确传师观清今切院让识候带导争运笑飞风步改收根干造言联持组每济车亲极林服快办议往元英士证近失转"
    "夫令准布始怎呢存未远叫台单影具罗字爱击流备兵连调深商算质团集百需价花党华城石级整府离况亚请技际"
    "约示复病息究线似官火断精满支视消越器容照须九增研写称企八功吗包片史委乎查轻易早曾除农找装广显吧"
    "阿李标谈吃图念六引历首医局突专费号尽另周较注语仅考落青随选列武红响虽推势参希古众构房半节土投某"
    "案黑维革划敌致陈律足态护七兴派孩验责营星够章音跟志底站严巴例防族供效续施留讲型料终答紧黄绝奇察"
    "母京段依批群项故按河米围江织害斗双境客纪采举杀攻父苏密低朝友诉止细愿千值仍男钱破网热助倒育属坐"
    "帝限船脸职速刻乐否刚威毛状率甚独球般普怕弹校苦创假久错承印晚兰试股拿脑预谁益阳若哪微尼继送急血"
    "惊伤素药适波夜省初喜卫源食险待述陆习置居劳财环排福纳欢雷警获模充负云停木游龙树疑层冷洲冲射略范"
)
PUNCTUATION = "，，，，。。。、；：？！“”（）"
WORDS = ["2024", "ok", "GB", "abc", "15", "No.", "x86", "CPU", "3.14", "Linux"]


def make_file(path, total_bytes, seed):
    rng = random.Random(seed)
    weights = [1.0 / (rank + 20) for rank in range(len(FREQUENT))]
    lines = []
    for _ in range(20000):
        parts = []
        for _ in range(rng.randrange(4, 16)):
            parts.append("".join(rng.choices(FREQUENT, weights, k=rng.randrange(2, 9))))
            parts.append(rng.choice(PUNCTUATION) if rng.random() < 0.9 else " %s " % rng.choice(WORDS))
        lines.append(("".join(parts) + "\r\n").encode("gbk"))
    with open(path, "wb") as stream:
        written = 0
        while written < total_bytes:
            block = b"".join(rng.choices(lines, k=1000))
            stream.write(block)
            written += len(block)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--mb", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    arguments = parser.parse_args()

    def make():
        print("generating a GBK file of about %d MB in %s" % (arguments.mb, arguments.folder),
            file=sys.stderr)
        make_file(os.path.join(arguments.folder, "gbk.txt"), arguments.mb * 1000 * 1000,
            arguments.seed)

    generate_once(arguments.folder, __file__, {"mb": arguments.mb, "seed": arguments.seed}, make)
    return 0


if __name__ == "__main__":
    sys.exit(main())
