@echo off
rem A verificacao da importacao (importacao-sorvan --verificar): confere a
rem pasta do PX-DATA e o banco como a importacao faria, sem gravar nada.
rem De um duplo clique e digite a pasta, ou arraste a pasta do PX-DATA para
rem cima deste arquivo. Fica na pasta dos programas (o zip o poe la).
rem O cmd.exe le este arquivo na pagina de codigo do console: so ASCII aqui.
setlocal
cd /d "%~dp0"
set "PASTA=%~1"
if not defined PASTA (
  echo Verificacao da importacao PX-DATA -^> Sorvan, sem gravar nada no banco.
  echo.
  set /p "PASTA=Digite a pasta das tabelas do PX-DATA (ou arraste a pasta para esta janela) e tecle Enter: "
)
if not defined PASTA (
  echo Nenhuma pasta informada. Nada foi feito.
  pause
  exit /b 64
)
rem A pasta arrastada para a janela vem entre aspas; uma barra no fim
rem escaparia as aspas da linha de comando.
set "PASTA=%PASTA:"=%"
if "%PASTA:~-1%"=="\" set "PASTA=%PASTA%."
echo.
importacao-sorvan.exe --verificar "%PASTA%"
set CODIGO=%ERRORLEVEL%
echo.
pause
exit /b %CODIGO%
