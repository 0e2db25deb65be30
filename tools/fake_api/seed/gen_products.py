#!/usr/bin/env python3
"""Writes products.json and stock.json for the demo store: about 200 products in Arabic and
English, barcodes with pack sizes, a colour-by-size group, weighed goods and services.
Deterministic: run it again and the output is identical.

    /usr/bin/python3 tools/fake_api/seed/gen_products.py
"""
import json
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(20240611)

WAREHOUSES = [1, 2, 3]


def ean13(body12):
    digits = [int(c) for c in body12]
    total = sum(d * (3 if i % 2 else 1) for i, d in enumerate(digits))
    return body12 + str((10 - total % 10) % 10)


_serial = iter(range(1000, 10000))


def next_barcode():
    return ean13("622" + "4567" + "%05d" % next(_serial))


def money(x):
    return round(x * 4) / 4  # quarter-pound steps like shelf prices


def base_product(pid, name, category, brand, unit, price):
    cost = money(price * rng.uniform(0.62, 0.82))
    return {
        "id": pid,
        "name": name,
        "sku": "SKU-%04d" % pid,
        "barcodes": [],
        "parent_id": None,
        "type": "standard",
        "track_stock": True,
        "allow_negative": False,
        "track_serials": False,
        "track_expiry": False,
        "is_active": True,
        "is_favorite": False,
        "category_id": category,
        "brand_id": brand,
        "unit_id": unit,
        "sell_price": price,
        "cost_price": cost,
        "wholesale_price": money(price * 0.92),
        "min_price": None,
        "max_discount_percent": None,
        "tax_rate": 14,
        "reorder_level": 5,
        "image_url": None,
        "specs": {},
        "description": None,
    }


# (Arabic or English name, category, brand, unit, price, pack size or 0, expiry tracked)
STANDARD = [
    ("بيبسي كانز 330 مل", 1, 2, 1, 12, 24, True), ("Pepsi 1 L", 1, 2, 1, 22, 12, True),
    ("سفن أب 330 مل", 1, 2, 1, 12, 24, True), ("Mirinda Orange 330 ml", 1, 2, 1, 12, 24, True),
    ("مياه معدنية 600 مل", 1, None, 1, 6, 12, True), ("Mineral Water 1.5 L", 1, None, 1, 9, 6, True),
    ("عصير جهينة مانجو 1 لتر", 1, 1, 4, 38, 12, True), ("Juhayna Guava Juice 235 ml", 1, 1, 1, 10, 24, True),
    ("شاي العروسة 250 جم", 12, None, 3, 45, 0, False), ("Nescafe Classic 100 g", 12, None, 3, 120, 0, False),
    ("قهوة تركي 200 جم", 12, None, 3, 95, 0, False), ("Lipton Tea 100 bags", 12, None, 3, 110, 0, False),
    ("لبن جهينة كامل الدسم 1 لتر", 2, 1, 4, 42, 12, True), ("Juhayna Skimmed Milk 1 L", 2, 1, 4, 40, 12, True),
    ("زبادي جهينة", 2, 1, 1, 9, 12, True), ("Greek Yogurt 150 g", 2, 1, 1, 18, 12, True),
    ("جبنة رومي 250 جم", 2, None, 1, 65, 0, True), ("Feta Cheese 500 g", 2, None, 1, 48, 0, True),
    ("جبنة نستو مثلثات", 2, None, 3, 35, 0, True), ("Butter 200 g", 2, None, 1, 70, 0, True),
    ("عيش فينو", 3, None, 1, 3, 10, True), ("Toast Bread", 3, None, 1, 25, 0, True),
    ("كرواسون شوكولاتة", 3, None, 1, 15, 6, True), ("Rusk Biscuits", 3, None, 3, 30, 0, True),
    ("شيبسي ملح 35 جم", 4, 3, 1, 5, 24, True), ("Chipsy Cheese 75 g", 4, 3, 1, 10, 12, True),
    ("شيبسي طماطم عائلي", 4, 3, 1, 20, 12, True), ("Doritos Nacho 85 g", 4, 3, 1, 15, 12, True),
    ("بسكويت شاي", 4, None, 3, 8, 24, True), ("Chocolate Wafer", 4, None, 1, 7, 24, True),
    ("شوكولاتة بالبندق 100 جم", 4, None, 1, 55, 0, True), ("Peanuts 200 g", 4, None, 1, 35, 0, True),
    ("بريل سائل أطباق 650 مل", 5, 4, 1, 38, 12, False), ("Persil Powder 2.5 kg", 5, None, 1, 185, 4, False),
    ("كلوركس 1 لتر", 5, None, 4, 28, 12, False), ("Glass Cleaner 500 ml", 5, None, 1, 45, 0, False),
    ("مناديل مطبخ", 5, None, 1, 30, 6, False), ("Garbage Bags 30 pcs", 5, None, 1, 25, 0, False),
    ("صابون دوف", 6, 5, 1, 32, 12, False), ("Dove Shampoo 400 ml", 6, 5, 1, 115, 6, False),
    ("معجون أسنان 100 مل", 6, None, 1, 40, 12, False), ("Toothbrush Medium", 6, None, 1, 25, 12, False),
    ("مزيل عرق", 6, None, 1, 85, 0, False), ("Hand Cream 75 ml", 6, None, 1, 60, 0, False),
    ("قلم جاف أزرق", 10, 7, 1, 5, 12, False), ("Faber-Castell Pencil HB", 10, 7, 1, 4, 12, False),
    ("كشكول 80 ورقة", 10, None, 1, 20, 10, False), ("A4 Paper 500 sheets", 10, None, 1, 180, 5, False),
    ("أرز مصري 1 كجم", 12, 6, 1, 32, 10, False), ("Pasta Penne 400 g", 12, 6, 1, 14, 20, False),
    ("سكر 1 كجم", 12, 6, 1, 30, 10, False), ("Sunflower Oil 1 L", 12, None, 4, 75, 12, False),
    ("عدس أصفر 500 جم", 12, 6, 1, 28, 0, False), ("Tomato Paste 360 g", 12, None, 1, 22, 24, True),
    ("فول مدمس علبة", 12, None, 1, 15, 24, True), ("Tuna Can 185 g", 12, None, 1, 45, 24, True),
    ("ملح طعام", 12, None, 1, 6, 0, False), ("Black Pepper 50 g", 12, None, 1, 20, 0, False),
]

# Sizes and flavours multiply the base list up to the wanted count.
VARIETY_AR = ["صغير", "وسط", "كبير"]
VARIETY_EN = ["Small", "Medium", "Large"]

WEIGHED = [
    ("طماطم", 7, 12), ("Potatoes", 7, 10), ("خيار", 7, 15), ("Onions", 7, 9), ("موز", 7, 25),
    ("Apples", 7, 60), ("برتقال", 7, 20), ("لحم بقري", 8, 420), ("Chicken Breast", 8, 210),
    ("جبنة بيضاء فلاحي", 2, 90), ("Olives", 12, 80), ("بلح سيوي", 12, 70),
]

SERVICES = [
    ("توصيل للمنازل", 25), ("Gift Wrapping", 15), ("تصوير مستندات", 1), ("Phone Top-up Fee", 2),
    ("كي ملابس", 10),
]

GROUPS = [
    ("تيشيرت قطن", "Cotton T-Shirt", 9, 8, 180, ["S", "M", "L"], ["أبيض", "أسود"]),
    ("شراب رياضي", "Sport Socks", 9, 8, 45, ["M", "L"], ["رمادي", "كحلي"]),
]

TARGET = 200


def main():
    products, stock = [], []
    pid = 0

    def add_stock(p):
        for w in WAREHOUSES:
            if rng.random() < 0.85:
                qty = rng.randint(0, 60) if p["type"] == "standard" else round(rng.uniform(0, 40), 3)
                stock.append({"product_id": p["id"], "warehouse_id": w, "quantity": qty})

    # colour-by-size groups: the parent carries no stock of its own
    for ar, en, cat, brand, price, sizes, colours in GROUPS:
        pid += 1
        parent = base_product(pid, ar, cat, brand, 1, price)
        parent["description"] = en
        parent["is_favorite"] = True
        products.append(parent)
        for size in sizes:
            for colour in colours:
                pid += 1
                v = base_product(pid, "%s - %s / %s" % (ar, size, colour), cat, brand, 1, price)
                v["parent_id"] = parent["id"]
                v["specs"] = {"size": size, "color": colour}
                v["barcodes"] = [{"barcode": next_barcode(), "multiplier": 1, "price": None, "label": None}]
                products.append(v)
                add_stock(v)

    # weighed goods: five-digit codes that scale barcodes carry as the item code
    for i, (name, cat, price) in enumerate(WEIGHED):
        pid += 1
        p = base_product(pid, name, cat, None, 2, price)
        p["type"] = "weighted"
        p["sku"] = "%05d" % (101 + i)
        p["tax_rate"] = 0
        p["allow_negative"] = True
        products.append(p)
        add_stock(p)

    for name, price in SERVICES:
        pid += 1
        p = base_product(pid, name, 11, None, 5, price)
        p["type"] = "service"
        p["track_stock"] = False
        p["cost_price"] = 0
        p["tax_rate"] = 0
        p["reorder_level"] = 0
        products.append(p)

    rounds = 0
    while pid < TARGET:
        for name, cat, brand, unit, price, pack, expiry in STANDARD:
            if pid >= TARGET:
                break
            if rounds:
                arabic = any("\u0600" <= c <= "\u06ff" for c in name)
                name = "%s %s" % (name, (VARIETY_AR if arabic else VARIETY_EN)[(rounds - 1) % 3])
                price = money(price * (1 + 0.35 * rounds))
            pid += 1
            p = base_product(pid, name, cat, brand, unit, price)
            p["track_expiry"] = expiry
            p["is_favorite"] = rng.random() < 0.08
            p["barcodes"] = [{"barcode": next_barcode(), "multiplier": 1, "price": None, "label": None}]
            if pack:
                p["barcodes"].append({"barcode": next_barcode(), "multiplier": pack,
                                      "price": money(price * pack * 0.95), "label": "x%d" % pack})
            if rng.random() < 0.15:
                p["max_discount_percent"] = 10
                p["min_price"] = money(price * 0.9)
            products.append(p)
            add_stock(p)
        rounds += 1

    # one inactive product, so lists and lookups meet one
    products[-1]["is_active"] = False

    write(os.path.join(HERE, "products.json"), "products", products)
    write(os.path.join(HERE, "stock.json"), "stock", stock)


def write(path, key, rows):
    with open(path, "w", encoding="utf-8") as f:
        f.write('{\n  "%s": [\n' % key)
        f.write(",\n".join("    " + json.dumps(r, ensure_ascii=False) for r in rows))
        f.write("\n  ]\n}\n")


if __name__ == "__main__":
    main()
