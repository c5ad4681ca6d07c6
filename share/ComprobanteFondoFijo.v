// Comprobante de Fondo Fijo, en media carta.
// El movimiento se llena después de compilar el formato: todo el dibujo está
// en el Encabezado, que corre al imprimir la hoja, después del nombre de la empresa.
SetPaperSize("MediaCarta")
Plantillas
Caja 60 Arriba 250 Ancho 1960 Alto 1100
FinPlantillas
Encabezado
Si (!Empty(AppData:EMPRESA_RFC))
  DevCenter(0, "R.F.C.: " + AllTrim(AppData:EMPRESA_RFC))
FinSi
Si (!Empty(AppData:EMPRESA_Direccion))
  DevCenter(0, AllTrim(AppData:EMPRESA_Direccion))
FinSi
Si (!Empty(AppData:EMPRESA_Ciudad))
  DevCenter(0, AllTrim(AppData:EMPRESA_Ciudad))
FinSi
SetRow(340)
SetFont("Titulo")
DevCenter(0, "COMPROBANTE DE FONDO FIJO")
SetFont("Normal")
SetRow(470)
Texto 120 Dice "Folio:"
Texto 420 Dice AllTrim(<Folio>)
// La fecha y la hora en un solo texto, alineado a la derecha dentro del marco: no hay columnas
// que un tipo de letra más ancho pueda encimar.
DevOut(1100, "Fecha: " + <Fecha> + "   " + <Hora>, , , 2, .F., 880)
Renglones 2
Texto 120 Dice "Concepto:"
Texto 620 Dice <Concepto>
Renglones 1
// Los textos largos se reparten en renglones que terminan en 1980, dentro del marco. MemoOut
// baja los renglones que usó; con el texto vacío no baja ninguno.
Texto 120 Dice "Tipo de comprobante:"
Si (Empty(<Comprobante>))
  Renglones 1
FinSi
MemoOut(620, AllTrim(<Comprobante>), 1360)
Texto 120 Dice "Beneficiario:"
Si (Empty(<Beneficiario>))
  Renglones 1
FinSi
MemoOut(620, AllTrim(<Beneficiario>), 1360)
Renglones 1
Texto 120 Dice "Monto:"
DevOut(620, VTRANSFORM(<Monto>, "$ 999,999,999.99"), , , , .F., , .T.)
Renglones 2
MemoOut(120, VNTOSTR(<Monto>), 1860)
Renglones 1
MemoOut(120, <Comentario>, 1860)
SetRow(1120)
Linea 200 Hasta 800
Linea 1300 Hasta 1900
Renglones 1
DevOut(200, "Autorizó", , , 6, .F., 600)
DevOut(1300, "Recibió", , , 6, .F., 600)
Renglones 1
// El nombre de quien recibe va centrado bajo su firma; uno más largo que la firma se reparte
// en renglones de su ancho.
Si (Len(AllTrim(<Beneficiario>)) <= 24)
  DevOut(1300, AllTrim(<Beneficiario>), , , 6, .F., 600)
FinSi
Si (Len(AllTrim(<Beneficiario>)) > 24)
  MemoOut(1300, AllTrim(<Beneficiario>), 600)
FinSi
FinEncabezado
